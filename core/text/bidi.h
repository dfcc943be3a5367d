// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace mirutona {

// The Unicode characters that change the order in which text is shown without
// changing what a compiler reads (U+202A-U+202E, U+2066-U+2069, U+200E,
// U+200F, U+061C): the means of "Trojan Source" attacks.
bool is_bidi_control(char32_t c);

// Offset of the first bidi control character encoded in UTF-8 in p[from, n),
// or n. A character that starts before n must end by `avail`.
std::size_t find_bidi_control(const char* p, std::size_t from, std::size_t n, std::size_t avail);

// "U+202E".
std::string code_point_name(char32_t c);

// The character's name and abbreviation, e.g. "RIGHT-TO-LEFT OVERRIDE (RLO)".
const char* bidi_control_name(char32_t c);

} // namespace mirutona
