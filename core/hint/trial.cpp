// SPDX-License-Identifier: MIT
// The hint's second reading: the text read again with each brace put back.
#include "core/hint/trial.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/hint/line_facts.h"

namespace mirutona::hint {

namespace {

// The index of the brace at `byte` among the line's braces.
std::size_t brace_at(const std::vector<std::pair<std::size_t, char>>& braces, std::size_t byte)
{
    for (std::size_t k = 0; k < braces.size(); ++k)
        if (braces[k].first == byte) return k;
    return no_brace;
}

} // namespace

std::optional<Trial> try_places(const ScanRules& rules, const ReadHintLines& read, std::vector<Place> places, int tab,
                                std::int64_t most_unpaired)
{
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.line < b.line; });
    std::vector<Tried> tried;
    tried.reserve(places.size());
    std::size_t next = 0; // the first place not yet tried
    LineReader reader(rules);
    reader.tab_width(tab);
    Blocks blocks;
    LineFacts f;
    bool readable = true;
    bool hopeless = false;
    const auto ignore = [](Disagreement, const LineFacts&) {};
    const auto start = [&](const Place& p, const TextPosition& at) {
        tried.push_back(Tried{p, blocks, at});
        if (p.brace == '{') tried.back().blocks.put_open(p.opener, p.flat);
        else tried.back().blocks.put_close();
    };
    const bool ok = read([&](std::string_view text) {
        if (!reader.read(text, f)) {
            readable = false;
            return false;
        }
        std::size_t here = next;
        while (here < places.size() && places[here].line == f.number) ++here;
        const auto position = [&](const Place& p) {
            return position_in_line(text, f.number, p.byte);
        };
        // A brace put back on this line, or a '{' after it.
        const auto on_line = [](const Place& p) { return p.brace == '}' ? !p.at_end : p.before_brace != no_brace; };
        const std::size_t before = tried.size();
        std::size_t hopeful = 0; // places that may still be the one
        for (std::size_t i = next; i < here; ++i) {
            if (on_line(places[i])) tried.push_back(Tried{places[i], blocks, position(places[i])});
        }
        for (std::size_t i = 0; i < tried.size(); ++i) {
            PutBack put;
            if (i >= before) {
                const Place& p = tried[i].place;
                put.close_first = p.brace == '}' && !p.extra;
                put.open_before = p.before_brace;
                if (p.extra) put.leave_out = brace_at(*f.braces, p.byte);
            }
            tried[i].blocks.line(f, ignore, put);
            hopeful += tried[i].blocks.unpaired() <= most_unpaired ? 1 : 0;
        }
        blocks.line(f, ignore);
        for (std::size_t i = next; i < here; ++i) {
            if (on_line(places[i])) continue;
            start(places[i], position(places[i]));
            hopeful += tried.back().blocks.unpaired() <= most_unpaired ? 1 : 0;
        }
        next = here;
        // Every place put back and none can be the one any more.
        hopeless = next == places.size() && hopeful == 0;
        return !hopeless;
    });
    if (!ok || !readable || hopeless) return std::nullopt;
    return Trial{std::move(tried), std::move(blocks)};
}

} // namespace mirutona::hint
