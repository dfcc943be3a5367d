#pragma once

#include <cstddef>
#include <string>

namespace mirutona::bench {

// Deterministic C-like source: functions with nested blocks, comments of both
// kinds, string literals and Japanese text in comments, LF line ends.
// `lines` lines, or (with lines == 0) at least `bytes` bytes.
std::string generate_c(std::size_t lines, std::size_t bytes = 0, unsigned seed = 1);

} // namespace mirutona::bench
