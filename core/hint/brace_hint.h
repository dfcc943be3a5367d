// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/text/position_tracker.h"
#include "core/check/scan_rules.h"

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
};

struct BraceHint {
    char brace = '\0';     // the brace that seems to be missing
    std::int64_t line = 0; // where it would go
    HintSpot spot = HintSpot::line_start;
    TextPosition at;       // the place itself
};

// Calls `visit` with each line of the text in turn, as UTF-8 without its line
// break, until it returns false; false when the text could not be read.
using HintLineVisitor = std::function<bool(std::string_view)>;
using ReadHintLines = std::function<bool(const HintLineVisitor& visit)>;

// Reads the text twice, in memory that does not grow with it; stops at the
// second '}' without partner, when no hint can come any more.
std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read);

// The longest line the finder reads, the deepest blocks it follows and the
// most lines it reads (a source written by hand is far shorter): a text
// beyond any gets no hint.
inline constexpr std::size_t most_hint_line = std::size_t{1} << 16;
inline constexpr std::size_t most_hint_depth = 1024;
inline constexpr std::int64_t most_hint_lines = std::int64_t{1} << 19;

} // namespace mirutona
