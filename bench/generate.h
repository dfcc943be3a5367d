// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace mirutona::bench {

// Deterministic C-like source: functions with nested blocks, comments of both
// kinds, string literals and Japanese text in comments, LF line ends.
// `lines` lines, or (with lines == 0) at least `bytes` bytes.
std::string generate_c(std::size_t lines, std::size_t bytes = 0, unsigned seed = 1);

// The same kind of source as Shift_JIS (code page 932) the way Japanese
// projects write it: Japanese comments and strings, with characters whose
// second byte is '{', '}' or '\\'. At least `bytes` bytes.
std::string generate_sjis(std::size_t bytes, unsigned seed = 1);

// Denser Japanese code page 932 source with CR LF line ends: most lines hold
// a comment or a string of 15 to 30 Japanese characters (kana and kanji). About
// `bytes` bytes.
std::string generate_sjis_dense(std::size_t bytes, unsigned seed = 1);

// Random bytes, as a binary file passed by mistake.
std::string generate_binary(std::size_t bytes, unsigned seed = 1);

} // namespace mirutona::bench
