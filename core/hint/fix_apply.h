// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/hint/brace_fix.h"

namespace mirutona {

// The bytes of `text` (a file's own, any encoding that keeps ASCII as itself
// where ASCII stands, as UTF-8 and code page 932 do) with the fix applied;
// `text_start` skips a byte order mark; nothing when the fix's place is not
// in the text. Positions inside a line count the line's bytes as UTF-8: for
// code page 932 (`cp932`) the line is decoded up to the place.
std::optional<std::string> apply_brace_fix(std::string_view text, std::size_t text_start, const BraceFix& fix,
                                           bool cp932);

} // namespace mirutona
