// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace mirutona {

// Calls `visit` with each line of the text in turn, as UTF-8 without its line
// break, until it returns false; false when the text could not be read.
using HintLineVisitor = std::function<bool(std::string_view)>;
using ReadHintLines = std::function<bool(const HintLineVisitor& visit)>;

// The longest line the finder reads, the deepest blocks it follows and the
// most lines it reads (a source written by hand is far shorter): a text
// beyond any gets no hint.
inline constexpr std::size_t most_hint_line = std::size_t{1} << 16;
inline constexpr std::size_t most_hint_depth = 1024;
inline constexpr std::int64_t most_hint_lines = std::int64_t{1} << 19;

} // namespace mirutona
