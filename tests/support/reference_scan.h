// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/check/brace_scan.h"

namespace mirutona::test {

// The brace scan done the slow, literal way: character by character with the
// two-character window, records with a "*" mark, and a backward search for
// the partner. The fast scanner must agree with it on every input.
// `char_index`, if given, receives where each record's brace stands among the
// characters of its line (0-based).
ScanResult reference_scan(const std::vector<std::string>& lines, std::vector<std::size_t>* char_index = nullptr);

// Well-formed UTF-8 as code points.
std::u32string reference_characters(const std::string& utf8);

// The window's form of a streamed scan's outcome, with the lines of the open
// braces taken from the records of the same text.
Balance window_balance(const TextBalance& balance, const ScanResult& records);

} // namespace mirutona::test
