// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirutona {

inline constexpr std::string_view replacement_char = "\xEF\xBF\xBD"; // U+FFFD
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

namespace utf8 {

enum class Seq { complete, incomplete, invalid };

// Whether s[i] starts a well-formed sequence, one that the end of s cut
// short, or an ill-formed one. `len` is the sequence's length when complete;
// otherwise the lead byte and the continuation bytes that were still
// acceptable, which is one maximal ill-formed subsequence.
Seq classify(std::string_view s, std::size_t i, std::size_t& len);

} // namespace utf8

struct LossyText {
    std::string text;
    bool replaced = false; // at least one U+FFFD stands for bytes that could not be decoded
};

// Decodes UTF-8 the way browsers do: each maximal ill-formed subsequence becomes
// one U+FFFD and the byte that broke it is read afresh, so an ASCII byte is
// never swallowed by a broken sequence in front of it.
LossyText decode_utf8_lossy(std::string_view bytes);

// The character at s[i] and its length in bytes. An ill-formed sequence (or one
// cut short by the end of s) is U+FFFD, as long as its maximal ill-formed part.
char32_t decode_char(std::string_view s, std::size_t i, std::size_t& len);

// Where the character that covers s[at] starts, looking back at most three
// bytes; `at` itself when it is no continuation byte of a character.
std::size_t utf8_char_start_before(std::string_view s, std::size_t at);

// Appends the UTF-8 of `c`, a character of the Basic Multilingual Plane.
void append_utf8(std::string& out, char32_t c);

// Number of characters (code points) in well-formed UTF-8.
std::size_t count_chars(std::string_view utf8);

} // namespace mirutona
