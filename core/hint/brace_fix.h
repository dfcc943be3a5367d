// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/check/scan_rules.h"
#include "core/hint/brace_hint.h"
#include "core/hint/hint_input.h"
#include "core/text/position_tracker.h"

namespace mirutona {

// The change that puts a note's brace back, in the file's own terms: a '}'
// that stood on a line of its own comes back as a whole line indented like
// the line that opened its block; a '}' before "else", "catch", "while (…);"
// or "Name;" comes back on that line; a '{' goes at the end of its head line
// as the file writes it (" {" or "{"), or on a line of its own in a file whose
// '{' stand alone. Where the lost brace left a line of blanks behind, it goes
// back on that line. A fix is given only when the text balances with it. A
// brace written full-width becomes its ASCII brace.
struct BraceFix {
    TextPosition start;      // where the change starts (line, and column, character and byte of the line)
    TextPosition end;        // where what is erased ends: `start` when nothing is; may be the start of the next line
    std::int64_t erase = 0;  // characters erased (blanks, a brace, line breaks by their own characters)
    std::string insert;      // UTF-8 text put there; a new line ends with the file's line break
};

// The fix as one line's new text: the line that takes the brace, in the form
// that line allows ("} else {", "a(); }", "if (x) {"), for an editor that
// corrects one line at a time.
struct LineFix {
    std::int64_t line = 0;
    std::string text;
};

// The fix of a note, reading the text again (twice: once to decide, once to
// check that the fixed text balances); `line_break` is the file's own.
// Nothing when the note's place cannot take a brace that balances the text,
// and for a note that explains; a '}' too many is taken away
// (find_remove_fix, find_remove_line_fix).
std::optional<BraceFix> find_brace_fix(const BraceHint& hint, const ScanRules& rules, const ReadHintLines& read,
                                       std::string_view line_break);
std::optional<LineFix> find_line_fix(const BraceHint& hint, const ScanRules& rules, const ReadHintLines& read);

// Taking away the '}' at `byte` (from 0) of `line`: the whole line when the
// brace stands alone on it, else the brace and a blank beside it. For a note
// of a brace too many.
std::optional<BraceFix> find_remove_fix(std::int64_t line, std::size_t byte, const ScanRules& rules,
                                        const ReadHintLines& read, std::string_view line_break);
std::optional<LineFix> find_remove_line_fix(std::int64_t line, std::size_t byte, const ScanRules& rules,
                                            const ReadHintLines& read);

} // namespace mirutona
