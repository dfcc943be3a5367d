// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace mirutona {

// Full-width characters that look like the ASCII a C or Java compiler wants
// but are not: what an input method left on gives for "{", "}" and the spaces
// of an indentation. A compiler rejects them outside comments ("stray '\357'
// in program"); the brace count never sees them.
inline constexpr char32_t fullwidth_open = 0xFF5B;  // ｛
inline constexpr char32_t fullwidth_close = 0xFF5D; // ｝
inline constexpr char32_t ideographic_space = 0x3000;

bool is_fullwidth_brace(char32_t c);

// The ASCII brace a full-width one looks like, else '\0'.
char ascii_brace_of(char32_t c);

// "FULLWIDTH RIGHT CURLY BRACKET", "IDEOGRAPHIC SPACE"; empty for any other character.
const char* fullwidth_name(char32_t c);

// Offset of the first of these characters in p[from, n), or n, in UTF-8 (EF BD
// 9B, EF BD 9D, E3 80 80) or in code page 932 (81 6F, 81 70, 81 40). The bytes
// are matched wherever they stand: in code page 932 an 0x81 found may be the
// second byte of a character, which the caller tells. A character that starts
// before n must end by `avail`.
std::size_t find_fullwidth(const char* p, std::size_t from, std::size_t n, std::size_t avail, bool cp932);

// The character at p (found by find_fullwidth) and its length in bytes.
char32_t fullwidth_at(const char* p, bool cp932, std::size_t& len);

} // namespace mirutona
