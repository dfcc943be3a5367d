// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/text/position_tracker.h"

namespace mirutona {

// What the note on a text that does not balance says, as values.
enum class HintSpot {
    line_start, // before the first character of the line that is not blank
    line_end,   // after the last character of code of the line
    in_line,    // between (before a '}' of the line)
    fullwidth,  // there, written full-width (｛ or ｝): read as its brace, it balances the text
};

// What the note says: where a brace was lost, which brace is one too many,
// or why the count is off although the compiler sees no fault (the explaining
// kinds name lines, no place to change).
enum class HintKind {
    lost,        // a brace to add at `at`
    extra,       // the '}' at `at` to take away
    conditional, // the branches of "#if"…"#endif" from `line` to `last_line` differ in their braces
    literal,     // braces inside a string or character literal on `line` make up the difference
};

struct BraceHint {
    char brace = '\0';     // the brace that seems to be missing (extra: the brace too many; literal: the one in it)
    std::int64_t line = 0; // where it would go
    HintSpot spot = HintSpot::line_start;
    TextPosition at;       // the place itself
    HintKind kind = HintKind::lost;
    std::int64_t last_line = 0; // conditional: the "#endif" line
    // lost: from the macro's definition on these lines, whose lines go on with '\' (0 for none)
    std::int64_t macro_first = 0, macro_last = 0;
    bool exact = false;         // lost: the brace goes back right at `at` (on blanks it left)
};

} // namespace mirutona
