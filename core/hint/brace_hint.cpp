// SPDX-License-Identifier: MIT
#include "core/hint/brace_hint.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/hint/places.h"
#include "core/hint/trial.h"

namespace mirutona {

// The finder's parts, each building on the one before: lexer.h marks code,
// literals and comments; line_facts.h tells what each line says (indentation,
// braces, heads); blocks.h follows the blocks and counts the lines that
// disagree with them; places.h reads the text once for the places where a
// brace may have been lost; trial.h reads it again with each brace put back.
// What is left here is which places are tried and which one wins.

using hint::no_brace;
using hint::Place;
using hint::Tried;

std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read)
{
    const hint::FirstReading first = hint::read_first(rules, read);
    // A text without indentation says nothing.
    if (!first.readable || first.unindented) return std::nullopt;

    std::vector<Place> places;
    if (first.unpaired == 0 && first.depth == 1) {
        places = first.closes;
        // Or after the last line of code.
        if (first.last_code_line < first.lines) places.push_back(Place{'}', first.last_code_line + 1, 0, first.braces, 0, true});
        else places.push_back(Place{'}', first.last_code_line, first.last_code_end, first.braces, 0, true});
    } else if (first.unpaired == 1 && first.depth == 0) {
        places = first.opens;
    }
    if (places.empty()) return std::nullopt;

    const auto trial = hint::try_places(rules, read, std::move(places));
    if (!trial) return std::nullopt;
    const std::vector<Tried>& tried = trial->tried;
    const hint::Blocks& blocks = trial->blocks;

    // The best place, which must beat every place of another gap clearly and
    // leave the text agreeing with itself nearly everywhere.
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    const Tried* best = nullptr;
    for (const Tried& t : tried) {
        if (t.blocks.depth() != 0 || t.blocks.unpaired() != 0 || t.blocks.too_deep()) continue;
        if (!best || t.blocks.disagreements() < best->blocks.disagreements()) best = &t;
    }
    if (!best || best->blocks.doubtful()) return std::nullopt;
    // At the end, code that closes what a macro opened leaves the place open.
    if (best->place.at_end && best->blocks.mixed() > 0) return std::nullopt;
    std::int64_t second = none;
    for (const Tried& t : tried) {
        if (t.place.gap == best->place.gap || t.blocks.depth() != 0 || t.blocks.unpaired() != 0) continue;
        second = std::min(second, t.blocks.disagreements());
    }
    const std::int64_t left = best->blocks.disagreements();
    if (second != none && second <= left) return std::nullopt;
    if (!best->place.at_end && blocks.disagreements() <= left) return std::nullopt;
    if (left > 2 + first.judged / 10) return std::nullopt;
    const Place& p = best->place;
    const HintSpot spot = p.before_brace != no_brace    ? HintSpot::in_line
                          : p.brace == '{' || (p.at_end && p.byte > 0) ? HintSpot::line_end
                                                                        : HintSpot::line_start;
    return BraceHint{p.brace, p.line, spot, best->at};
}

} // namespace mirutona
