// SPDX-License-Identifier: MIT
// A fix applied to a file's own bytes.
#include "core/hint/fix_apply.h"

#include <algorithm>

#include "core/text/cp932_table.h"

namespace mirutona {

// Turns both ends of the fix into byte offsets of the untouched text, then joins what stands
// before, the insert and what stands after. The range from start to end alone decides what is
// erased; `fix.erase` is not read.
std::optional<std::string> apply_brace_fix(std::string_view text, std::size_t text_start, const BraceFix& fix, bool cp932)
{
    // The file's offset of a place given as a line and the UTF-8 bytes before it in the line.
    const auto offset_of = [&](const TextPosition& p) -> std::optional<std::size_t> {
        std::size_t at = std::min(text_start, text.size());
        for (std::int64_t line = 1; line < p.line; ++line) {
            const std::size_t b = text.find_first_of("\r\n", at);
            if (b == std::string_view::npos) return std::nullopt;
            // "\r\n" is one break, a lone '\r' or '\n' too, so mixed line ends still count right.
            at = b + (text[b] == '\r' && b + 1 < text.size() && text[b + 1] == '\n' ? 2 : 1);
        }
        const std::size_t line_end = std::min(text.find_first_of("\r\n", at), text.size());
        const auto want = static_cast<std::size_t>(p.byte - 1);
        // The place may be just past the line's last byte, not beyond.
        if (!cp932) return want <= line_end - at ? std::optional<std::size_t>(at + want) : std::nullopt;
        std::size_t utf8 = 0;
        std::string out;
        while (utf8 < want) {
            if (at >= line_end) return std::nullopt;
            out.clear();
            std::size_t used = decode_cp932(text.substr(at, 1), false, out, nullptr);
            // One byte gave no character, so two are tried, never reaching into the line break. A
            // two-byte kanji is three bytes in UTF-8: for `p.byte` 4, `want` is 3 and `at` moves
            // by 2.
            if (used == 0) used = decode_cp932(text.substr(at, std::min<std::size_t>(2, line_end - at)), true, out, nullptr);
            if (used == 0) return std::nullopt;
            at += used;
            utf8 += out.size();
        }
        // A place inside a character overshoots (`want` 2, `utf8` 3) and gives nothing.
        if (utf8 != want) return std::nullopt;
        return at;
    };
    const auto from = offset_of(fix.start);
    const auto to = offset_of(fix.end);
    if (!from || !to || *to < *from) return std::nullopt;
    std::string out;
    out.reserve(text.size() + fix.insert.size());
    out.append(text.substr(0, *from)).append(fix.insert).append(text.substr(*to));
    return out;
}

} // namespace mirutona
