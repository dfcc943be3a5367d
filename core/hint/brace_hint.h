// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"
#include "core/text/position_tracker.h"

namespace mirutona {

// Where a brace was probably lost from a text that does not balance, judged
// from how its lines are indented. The exact check names the braces left
// unpaired, often far from where the brace went missing; indentation shows
// the place: a block whose lines come back to the indentation of the line
// that opened it lost its '}' just before the line that came back; a '}'
// deeper than the line that opened its block closes a block whose '{' was
// lost at the end of the line above at its own indentation ("if (…)", a
// method head, "else").
//
// Each such place is tried: the brace is put back there and the whole text is
// read again for lines that disagree with their blocks. A hint is given only
// when exactly one brace is missing, one place clearly beats every other and
// the text then agrees with itself nearly everywhere. Several braces lost, or
// indentation that says nothing, give none: a wrong hint costs more than no
// hint.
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
};

// Reads the text twice, in memory that does not grow with it; stops at the
// second '}' without partner, when no hint can come any more.
std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read);

// The notes of the text: find_brace_hint's one, or, where two braces alike
// were lost, one for each where each place is the one note of the text with
// the other brace put back, and no other first place does as well. Reads a
// text that lost two a few times more; the same as find_brace_hint otherwise.
std::vector<BraceHint> find_brace_hints(const ScanRules& rules, const ReadHintLines& read);

} // namespace mirutona
