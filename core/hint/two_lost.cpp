// SPDX-License-Identifier: MIT
// Two braces alike lost, each found with the other put back.
#include "core/hint/two_lost.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/hint/trial.h"

namespace mirutona::hint {

namespace {

// How many first places are put back to look for the second.
constexpr std::size_t most_firsts = 3;

// The text with `brace` put in before the byte `byte` of line `line`.
ReadHintLines with_brace(const ReadHintLines& read, std::int64_t line, std::size_t byte, char brace)
{
    return [&read, line, byte, brace](const HintLineVisitor& visit) {
        std::int64_t n = 0;
        std::string changed;
        return read([&](std::string_view text) {
            if (++n != line) return visit(text);
            const std::size_t at = std::min(byte, text.size());
            changed.assign(text.substr(0, at));
            changed += brace;
            changed.append(text.substr(at));
            return visit(changed);
        });
    };
}

// The byte of its line where a note's brace goes.
std::size_t byte_of(const BraceHint& h) { return static_cast<std::size_t>(h.at.byte - 1); }

bool at_place(const BraceHint& h, std::int64_t line, std::size_t byte) { return h.line == line && byte_of(h) == byte; }

bool lost_alike(const std::optional<BraceHint>& h, char brace)
{
    return h && h->kind == HintKind::lost && h->brace == brace;
}

} // namespace

std::vector<BraceHint> find_two_lost(const ScanRules& rules, const ReadHintLines& read, std::vector<Place> places, char brace,
                                     int tab, const OneBraceNote& one_brace)
{
    if (places.empty()) return {};
    const auto trial = try_places(rules, read, std::move(places), tab, brace == '{' ? 1 : 0);
    if (!trial) return {};
    // With the first brace put back, what is left is one brace lost: a '}'
    // leaves one block open, a '{' one '}' without partner.
    std::vector<const Tried*> firsts;
    for (const Tried& t : trial->tried) {
        const bool one_left = brace == '}' ? t.blocks.depth() == 1 && t.blocks.unpaired() == 0
                                           : t.blocks.depth() == 0 && t.blocks.unpaired() == 1;
        if (!one_left || t.blocks.too_deep()) continue;
        // Places with the same braces before them give the same text: the best of each.
        const auto same = std::find_if(firsts.begin(), firsts.end(), [&](const Tried* f) { return f->place.gap == t.place.gap; });
        if (same == firsts.end()) firsts.push_back(&t);
        else if (t.blocks.disagreements() < (*same)->blocks.disagreements()) *same = &t;
    }
    if (firsts.empty()) return {};
    // The best, and those that read as well: a pair found from one of them
    // as well leaves the text two readings.
    const std::int64_t best = (*std::min_element(firsts.begin(), firsts.end(), [](const Tried* a, const Tried* b) {
                                  return a->blocks.disagreements() < b->blocks.disagreements();
                              }))->blocks.disagreements();
    std::erase_if(firsts, [&](const Tried* f) { return f->blocks.disagreements() != best; });
    if (firsts.size() > most_firsts) firsts.resize(most_firsts);

    // The pair, in line order; each first place tried may find it.
    std::vector<BraceHint> pair;
    for (const Tried* f : firsts) {
        const Place& p = f->place;
        // The second of a pair found already finds its first again.
        if (std::any_of(pair.begin(), pair.end(), [&](const BraceHint& h) { return at_place(h, p.note_line(), p.note_byte()); })) continue;
        const auto second = one_brace(with_brace(read, p.note_line(), p.note_byte(), brace));
        if (!lost_alike(second, brace) || second->line == p.note_line()) continue;
        // And the first is where the finder puts it with the second put back.
        const auto first = one_brace(with_brace(read, second->line, byte_of(*second), brace));
        if (!lost_alike(first, brace) || !at_place(*first, p.note_line(), p.note_byte())) continue;
        std::vector<BraceHint> found{*first, *second};
        if (found[1].line < found[0].line) std::swap(found[0], found[1]);
        const auto same = [](const BraceHint& a, const BraceHint& b) { return at_place(a, b.line, byte_of(b)); };
        if (!pair.empty() && !(same(pair[0], found[0]) && same(pair[1], found[1]))) return {}; // two readings: neither is clear
        pair = std::move(found);
    }
    return pair;
}

} // namespace mirutona::hint
