// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"
#include "core/hint/hint_note.h"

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
// Reads the text twice, in memory that does not grow with it; stops at the
// second '}' without partner, when no hint can come any more. Where the
// indentation tells nothing of a text one brace off, reads it once or twice
// more: for a macro's definition that alone holds the difference, and for
// a line whole in itself that lost it.
std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read);

// The notes of the text: find_brace_hint's one, or, where two braces alike
// were lost, one for each where each place is the one note of the text with
// the other brace put back, and no other first place does as well. Reads a
// text that lost two a few times more; the same as find_brace_hint otherwise.
std::vector<BraceHint> find_brace_hints(const ScanRules& rules, const ReadHintLines& read);

} // namespace mirutona
