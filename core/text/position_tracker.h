// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/text_format.h"

namespace mirutona {

struct TextPosition {
    std::int64_t line = 1;      // 1-based
    std::int64_t column = 1;    // 1-based display column: tabs every 8, wide characters 2
    std::int64_t character = 1; // 1-based, in characters (Unicode code points)
    std::int64_t byte = 1;      // 1-based, in bytes of the line as UTF-8 (for a UTF-8 file, its own bytes)
};

// The place just after the first `bytes` bytes of `line` (its UTF-8 text,
// without its break), numbered `number`: a byte that is no UTF-8 counts as a
// character of its own.
TextPosition position_in_line(std::string_view line, std::int64_t number, std::size_t bytes);

// Tells the line and column of positions in a text that comes in pieces (see
// PieceReader), looking only at the bytes between the positions asked for and
// at the end of each piece. Pieces start and end at character boundaries.
class PositionTracker {
public:
    explicit PositionTracker(Encoding encoding) : encoding_(encoding) {}

    // The next piece; its positions are asked for in increasing order.
    void begin(const char* piece, std::size_t n);
    TextPosition at(const char* p);
    void end(); // the rest of the piece

private:
    void advance(const char* to);
    void move_across(const char* from, const char* to); // advances the column and character

    Encoding encoding_;
    const char* pos_ = nullptr; // known up to here
    const char* end_ = nullptr;
    TextPosition here_;
    bool after_cr_ = false; // the byte before pos_ was a CR
};

} // namespace mirutona
