// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace mirutona {

// Line numbers and character positions in the window are 16-bit: this is as
// many lines as a loaded text may have, and as many characters as clipboard
// text may have.
inline constexpr int max_lines = 32767;
inline constexpr int max_clip_chars = 32767;

// The window reads no file larger than this; the line limit makes anything
// bigger useless to it, and reading it whole would only cost memory.
inline constexpr std::size_t max_file_bytes = std::size_t{64} * 1024 * 1024;

} // namespace mirutona
