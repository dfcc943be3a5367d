// SPDX-License-Identifier: MIT
#include "core/hint/brace_hint.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/hint/line_facts.h"
#include "core/hint/line_hint.h"
#include "core/hint/macro_hint.h"
#include "core/hint/places.h"
#include "core/hint/trial.h"
#include "core/hint/two_lost.h"

namespace mirutona {

// The finder's parts, each building on the one before: lexer.h marks code,
// literals and comments; line_facts.h tells what each line says (indentation,
// braces, heads); blocks.h follows the blocks and counts the lines that
// disagree with them; places.h reads the text once for the places where a
// brace may have been lost; trial.h reads it again with each brace put back.
// Where indentation tells nothing, macro_hint.h reads a macro's definition
// that holds the difference on its own, and line_hint.h a line whole in
// itself. What is left here is which places are tried and which one wins.

using hint::no_brace;
using hint::Place;
using hint::Tried;

namespace {

// Whether the text balances with the place's brace put back (or taken away).
bool fits(const Tried& t) { return t.blocks.depth() == 0 && t.blocks.unpaired() == 0 && !t.blocks.too_deep(); }

// The best of the places `of` takes, by main's rule: it must beat every
// place of another gap clearly and leave the text agreeing with itself nearly
// everywhere.
const Tried* best_of(const std::vector<Tried>& tried, const hint::FirstReading& first, const hint::Blocks& blocks, bool extra)
{
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    const Tried* best = nullptr;
    for (const Tried& t : tried) {
        if (t.place.extra != extra || !fits(t)) continue;
        if (!best || t.blocks.disagreements() < best->blocks.disagreements()) best = &t;
    }
    if (!best || best->blocks.doubtful()) return nullptr;
    // At the end, code that closes what a macro opened leaves the place open.
    if (best->place.at_end && best->blocks.mixed() > 0) return nullptr;
    std::int64_t second = none;
    for (const Tried& t : tried) {
        if (t.place.extra != extra || t.place.gap == best->place.gap || !fits(t)) continue;
        second = std::min(second, t.blocks.disagreements());
    }
    const std::int64_t left = best->blocks.disagreements();
    if (second != none && second <= left) return nullptr;
    if (!best->place.at_end && !best->place.initializer && blocks.disagreements() <= left) return nullptr;
    if (left > 2 + first.judged / 10) return nullptr;
    return best;
}

// The place just after the first `byte` bytes of line `number`, read again.
std::optional<TextPosition> position_at(const ReadHintLines& read, std::int64_t number, std::size_t byte)
{
    std::optional<TextPosition> at;
    std::int64_t n = 0;
    read([&](std::string_view line) {
        if (++n < number) return true;
        at = position_in_line(line, n, byte);
        return false;
    });
    return at;
}

// The fewest disagreements any place of the other reading leaves (but a
// '{' at a head whose block the text would close a half step deeper).
std::int64_t fewest(const std::vector<Tried>& tried, bool extra)
{
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (const Tried& t : tried) {
        if (t.place.extra != extra || t.place.half_step || !fits(t)) continue;
        least = std::min(least, t.blocks.disagreements());
    }
    return least;
}

} // namespace

namespace {

// The note of a text, or where none came of one brace lost and `two` asks
// for them, the places that may have lost the first of two braces alike.
struct Finding {
    std::optional<BraceHint> hint;
    std::vector<Place> first_of_two;
    char brace = '\0';
    int tab = 8;
    std::optional<BraceHint> later; // the note where no macro's definition holds the difference
};

Finding noted(const BraceHint& h)
{
    Finding f;
    f.hint = h;
    return f;
}

// A '}' lost among the lines of "}" or "};" alone that the text ends with
// (namespaces and a class closed one after the other): their blocks' lines
// do not tell which closer is missing, but a '}' put back anywhere among
// them gives the same text. Where the place after the last reads best, the
// note names it, or the line of blanks between two closers that the lost
// one left. Not where a namespace opened after code: it may follow one
// closed there, whose '}' may be the one missing.
std::optional<BraceHint> among_closers(const std::vector<Tried>& tried, const hint::FirstReading& first, const ReadHintLines& read)
{
    if (first.closers < 2 || first.run_blank < 0 || first.last_code_line < first.closing_run || !first.heads_together) return std::nullopt;
    const Tried* end = nullptr;
    for (const Tried& t : tried)
        if (t.place.at_end && fits(t)) end = &t;
    if (!end || end->blocks.disagreements() > 2 + first.judged / 10) return std::nullopt;
    for (const Tried& t : tried)
        if (&t != end && fits(t) && t.blocks.disagreements() <= end->blocks.disagreements()) return std::nullopt;
    if (first.run_blank == 0)
        return BraceHint{'}', end->place.line, end->place.byte > 0 ? HintSpot::line_end : HintSpot::line_start, end->at};
    const auto at = position_at(read, first.run_blank, 0);
    if (!at) return std::nullopt;
    return BraceHint{'}', first.run_blank, HintSpot::line_start, *at};
}

// What the first reading tells the readings that come after the indentation's.
struct Off {
    bool one = false;    // the text is one brace off, as far as it was read
    bool macros = false; // with braces in its preprocessor lines that may hold the difference
};

Finding find_indented(const ScanRules& rules, const ReadHintLines& read, bool two, Off& off)
{
    hint::FirstReading first = hint::read_first(rules, read);
    // Read again with the tab width the text's own indentation shows.
    if (first.readable && first.tab != 8) first = hint::read_first(rules, read, first.tab);
    if (!first.readable) return {};
    off.one = (first.unpaired == 0 && first.depth == 1) || (first.unpaired == 1 && first.depth == 0);
    off.macros = first.directive_braces;
    // What the compiler never sees explains the count; nothing to add.
    if (first.explained) {
        BraceHint h = *first.explained;
        const auto at = position_at(read, h.line, static_cast<std::size_t>(h.at.byte));
        if (!at) return {};
        h.at = *at;
        return noted(h);
    }
    // A text without indentation says nothing.
    if (first.unindented) return {};

    std::vector<Place> places;
    const auto closes = [&] {
        places = first.closes;
        // Or after the last line of code.
        if (first.last_code_line < first.lines) places.push_back(Place{'}', first.last_code_line + 1, 0, first.braces, 0, true});
        else places.push_back(Place{'}', first.last_code_line, first.last_code_end, first.braces, 0, true});
    };
    // Two braces alike lost: the places of the first; not where braces the
    // compiler never sees may make up the difference, nor where the window's
    // rules count otherwise than the compiler (a "//" inside a string hides
    // the rest of its line from them).
    const bool two_closes = first.unpaired == 0 && first.depth == 2;
    const bool two_opens = first.unpaired == 2; // read up to the second, no further
    if (two_closes || two_opens) {
        if (!two || !first.quiet) return {};
        if (!rules.literals) {
            ScanRules compiler = rules;
            compiler.literals = true;
            const hint::FirstReading other = hint::read_first(compiler, read, first.tab);
            if (other.depth != first.depth || other.unpaired != first.unpaired) return {};
        }
        if (two_opens) return Finding{std::nullopt, first.opens, '{', first.tab, std::nullopt};
        closes();
        return Finding{std::nullopt, std::move(places), '}', first.tab, std::nullopt};
    }
    if (first.unpaired == 0 && first.depth == 1) {
        closes();
    } else if (first.unpaired == 1 && first.depth == 0) {
        // A '{' lost, or a '}' too many.
        places = first.opens;
        // A '}' too many only where indented blocks and lines enough can tell.
        if (first.indented && first.judged > 2) places.insert(places.end(), first.extras.begin(), first.extras.end());
    }
    if (places.empty()) return {};

    const auto trial = hint::try_places(rules, read, std::move(places), first.tab);
    if (!trial) return {};
    const std::vector<Tried>& tried = trial->tried;
    const Tried* lost = best_of(tried, first, trial->blocks, false);
    const Tried* extra = best_of(tried, first, trial->blocks, true);
    // A '}' too many only where the reading clearly prefers it: no head
    // above at its indentation could have lost a '{' it closes, and no brace
    // put back reads as well.
    if (extra && !(extra->place.clear && extra->blocks.disagreements() < fewest(tried, false))) extra = nullptr;
    if (extra && lost
        && (lost->place.half_step ? lost->blocks.disagreements() < extra->blocks.disagreements()
                                  : lost->blocks.disagreements() <= extra->blocks.disagreements()))
        extra = nullptr;
    if (extra) return noted(BraceHint{'}', extra->place.line, HintSpot::in_line, extra->at, HintKind::extra});
    if (!lost) {
        Finding later;
        later.later = among_closers(tried, first, read);
        return later;
    }
    const Place& p = lost->place;
    const HintSpot spot = p.before_brace != no_brace    ? HintSpot::in_line
                          : p.brace == '{' || (p.at_end && p.byte > 0) ? HintSpot::line_end
                                                                        : HintSpot::line_start;
    if (!p.shown_line) return noted(BraceHint{p.brace, p.line, spot, lost->at});
    // Named on a line above the one it was tried on.
    const auto at = position_at(read, p.shown_line, p.shown_byte);
    if (!at) return {};
    return noted(BraceHint{p.brace, p.shown_line, spot, *at});
}

// Where a macro's definition holds the whole difference, the brace was lost
// in it: one line is read by its braces, more lines as a text of their own
// (the code around them says nothing of its lines).
std::optional<BraceHint> find_in_macro(const ScanRules& rules, const ReadHintLines& read)
{
    const auto m = hint::odd_macro(rules, read);
    if (!m) return std::nullopt;
    if (m->first == m->last) {
        auto h = hint::one_line_macro_hint(*m);
        if (h) h->macro_first = h->macro_last = m->first;
        return h;
    }
    Off off;
    const Finding inside = find_indented(rules, hint::macro_body(read, *m), false, off);
    if (!inside.hint || inside.hint->kind != HintKind::lost) return std::nullopt;
    BraceHint h = *inside.hint;
    std::size_t byte = static_cast<std::size_t>(h.at.byte - 1);
    if (h.line == 1) byte += m->body - m->lead;
    h.line += m->first - 1;
    const auto at = position_at(read, h.line, byte);
    if (!at) return std::nullopt;
    h.at = *at;
    h.macro_first = m->first;
    h.macro_last = m->last;
    return h;
}

Finding find(const ScanRules& rules, const ReadHintLines& read, bool two)
{
    Off off;
    Finding found = find_indented(rules, read, two, off);
    if (found.hint || !found.first_of_two.empty() || !off.one) return found;
    if (off.macros)
        if (const auto h = find_in_macro(rules, read)) return noted(*h);
    if (found.later) return noted(*found.later);
    if (const auto h = hint::find_line_hint(rules, read)) return noted(*h);
    return found;
}

} // namespace

std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read)
{
    return find(rules, read, false).hint;
}

std::vector<BraceHint> find_brace_hints(const ScanRules& rules, const ReadHintLines& read)
{
    Finding found = find(rules, read, true);
    if (found.hint) return {*found.hint};
    if (found.first_of_two.empty()) return {};
    return hint::find_two_lost(rules, read, std::move(found.first_of_two), found.brace, found.tab,
                               [&](const ReadHintLines& changed) { return find_brace_hint(rules, changed); });
}

} // namespace mirutona
