// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/text/line_cursor.h"
#include "core/text/source_lines.h"
#include "core/text/text_format.h"

namespace mirutona {

// Number of lines LineCursor yields. CR and LF never occur inside a character
// of UTF-8 or code page 932, so this can be counted on raw file bytes too.
std::size_t count_lines(std::string_view text);

// Number of line breaks in s (CR LF counts once); `before` is the byte before s,
// so that the LF of a CR LF split between two pieces is not counted again.
std::size_t count_breaks(std::string_view s, char before);

// The line breaks of a text by kind, counted as LineCursor splits it.
struct LineBreaks {
    std::size_t crlf = 0;
    std::size_t lf = 0; // not after a CR
    std::size_t cr = 0; // not before an LF
    bool last_break = false; // the text ends in a break
    std::size_t lines = 0;   // as count_lines counts them

    // The kind most lines end in; CR LF where kinds tie, or where there is no break.
    LineBreak most_used() const;
};

// Counts a text's breaks by kind, in about the time count_lines takes.
LineBreaks count_line_breaks(std::string_view text);

SourceLines split_lines(std::string text);

enum class ClipError {
    too_long, // more than max_clip_chars characters
};

// Clipboard text follows the same line rules as files, up to max_clip_chars characters.
Result<SourceLines, ClipError> split_clipboard(std::string utf8);

} // namespace mirutona
