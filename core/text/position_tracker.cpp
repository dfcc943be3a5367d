// SPDX-License-Identifier: MIT
#include "core/text/position_tracker.h"

#include <string_view>

#include "core/text/char_width.h"
#include "core/text/cp932_table.h"
#include "core/text/line_split.h"
#include "core/text/utf8.h"

namespace mirutona {

TextPosition position_in_line(std::string_view line, std::int64_t number, std::size_t bytes)
{
    TextPosition p;
    p.line = number;
    for (std::size_t i = 0; i < bytes && i < line.size();) {
        std::size_t len = 1;
        const char32_t c = decode_char(line, i, len);
        p.column = next_column(p.column, c);
        p.character += 1;
        p.byte += static_cast<std::int64_t>(len);
        i += len;
    }
    return p;
}

void PositionTracker::begin(const char* piece, std::size_t n)
{
    pos_ = piece;
    end_ = piece + n;
}

TextPosition PositionTracker::at(const char* p)
{
    advance(p);
    return here_;
}

void PositionTracker::end() { advance(end_); }

void PositionTracker::advance(const char* to)
{
    if (to <= pos_) return;
    // The last line break before `to` decides where its line starts.
    const char* last_break = to;
    while (last_break > pos_ && last_break[-1] != '\n' && last_break[-1] != '\r') --last_break;
    if (last_break > pos_) {
        here_.line += static_cast<std::int64_t>(count_breaks(std::string_view(pos_, last_break - pos_), after_cr_ ? '\r' : '\0'));
        here_.column = 1;
        here_.character = 1;
        here_.byte = 1;
        after_cr_ = last_break[-1] == '\r'; // an LF at the start of the next piece is no new break
        pos_ = last_break;
    }
    if (pos_ < to) {
        move_across(pos_, to);
        after_cr_ = false;
        pos_ = to;
    }
}

void PositionTracker::move_across(const char* from, const char* to)
{
    std::int64_t column = here_.column;
    std::int64_t characters = 0;
    std::int64_t bytes = 0;
    const std::string_view s(from, static_cast<std::size_t>(to - from));
    const Cp932Table* cp932 = encoding_ == Encoding::cp932 ? &Cp932Table::get() : nullptr;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        ++characters;
        if (b < 0x80) {
            column = b == '\t' ? next_column(column, U'\t') : column + (b == 0 ? 0 : 1);
            ++bytes;
            ++i;
            continue;
        }
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (cp932) {
            len = cp932->char_length(s, i, true);
            const std::int32_t single = cp932->single(b);
            if (single >= 0) c = static_cast<char32_t>(single);
            else if (len == 2) c = cp932->pair(b, static_cast<unsigned char>(s[i + 1]));
        } else {
            c = decode_char(s, i, len);
        }
        column = next_column(column, c);
        bytes += c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += len;
    }
    here_.column = column;
    here_.character += characters;
    here_.byte += bytes;
}

} // namespace mirutona
