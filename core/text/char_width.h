// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace mirutona {

// Columns a character takes on a terminal: 0 (combining marks, most format
// characters), 2 (East Asian wide and fullwidth) or 1 (everything else,
// control characters included). From the C library's wcwidth.
int char_width(char32_t c);

// The column after character c at `column` (1-based), with tab stops every
// eight columns: columns as the GNU Coding Standards and gcc count them.
inline std::int64_t next_column(std::int64_t column, char32_t c)
{
    return c == U'\t' ? (column - 1) / 8 * 8 + 9 : column + char_width(c);
}

} // namespace mirutona
