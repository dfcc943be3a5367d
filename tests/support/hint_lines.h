// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/hint/hint_input.h"

namespace mirutona::test {

// The lines of `text` split at '\n', a last line without one included.
std::vector<std::string> lines_of(std::string_view text);

// The finder's reader of `lines`, which must outlive it.
ReadHintLines read_lines(const std::vector<std::string>& lines);

} // namespace mirutona::test
