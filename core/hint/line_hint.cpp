// SPDX-License-Identifier: MIT
#include "core/hint/line_hint.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/hint/fix_reading.h"
#include "core/hint/line_facts.h"
#include "core/hint/macro_hint.h"

namespace mirutona::hint {

namespace {

// The second of two blanks between code before `before` ("struct  int"),
// where a brace left them; npos for none.
std::size_t blanks_left(std::string_view line, std::size_t from, std::size_t before)
{
    for (std::size_t p = before; p > from + 1; --p) {
        const std::size_t k = p - 1;
        if (is_blank(line[k]) && is_blank(line[k - 1]) && k >= 2 && !is_blank(line[k - 2]) && k + 1 < line.size() && !is_blank(line[k + 1]))
            return k;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<BraceHint> find_line_hint(const ScanRules& rules, const ReadHintLines& read)
{
    LineReader reader(rules);
    LineFacts f;
    std::int64_t depth = 0;
    struct Line {
        std::int64_t number = 0;
        int indent = 0;
        std::size_t first = 0, end = 0;
        std::size_t dip = std::string_view::npos; // the '}' below the line's start
        std::string text;
    };
    std::optional<Line> open, close; // the one line of each kind
    int opens = 0, closes = 0;
    bool open_last = false; // the last line of code was `open`
    bool whole = true;
    const bool read_all = read([&](std::string_view text) {
        if (!reader.read(text, f)) return whole = false;
        const std::int64_t before = depth;
        std::size_t dip = std::string_view::npos;
        for (const auto& [byte, brace] : *f.braces) {
            depth += brace == '{' ? 1 : -1;
            if (depth < before && dip == std::string_view::npos) dip = byte;
        }
        if (!f.code) return true;
        // A line deeper than one that left a '{' open is its block's.
        if (open_last && f.indent > open->indent) --opens;
        open_last = false;
        // Lines that end their statement and leave a '{' open, or close one
        // from within their code that they did not open.
        if (text[f.end - 1] != ';' || (f.continued && text[f.first] != '{')) return true;
        if (depth == before + 1 && dip == std::string_view::npos) {
            ++opens;
            open = Line{f.number, f.indent, f.first, f.end, dip, std::string(text)};
            open_last = true;
        }
        if (depth == before - 1 && dip != std::string_view::npos && dip > f.first) {
            ++closes;
            close = Line{f.number, f.indent, f.first, f.end, dip, std::string(text)};
        }
        return true;
    });
    if (!read_all || !whole) return std::nullopt;
    if (depth == 1 && opens == 1) {
        auto k = close_within(open->text, open->end);
        // "{ a; return b; " kept the blank before its '}' at the end.
        if (!k && open->end + 1 == open->text.size() && is_blank(open->text[open->end])) k = open->end + 1;
        if (!k) return std::nullopt;
        BraceHint h{'}', open->number, HintSpot::in_line, position_in_line(open->text, open->number, *k)};
        h.exact = true;
        return h;
    }
    if (depth == -1 && closes == 1) {
        const std::size_t k = blanks_left(close->text, close->first, close->dip);
        if (k == std::string_view::npos) return std::nullopt;
        BraceHint h{'{', close->number, HintSpot::in_line, position_in_line(close->text, close->number, k)};
        h.exact = true;
        return h;
    }
    return std::nullopt;
}

} // namespace mirutona::hint
