// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace mirutona {

// Position of the first CR or LF at or after `from`, or s.size().
std::size_t find_line_break(std::string_view s, std::size_t from);

// Walks a text line by line without copying it. CR LF, a lone CR and a lone LF
// each end a line; the break is not part of the line, a last line without a
// break is a line, and a break at the very end adds no empty line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    bool next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace mirutona
