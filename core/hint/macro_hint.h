// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"
#include "core/hint/hint_note.h"

namespace mirutona::hint {

// A macro's definition whose braces alone do not balance.
struct OddMacro {
    std::int64_t first = 0, last = 0; // its lines ("#define" and the further lines after '\')
    std::int64_t balance = 0;         // '{' less '}'
    std::size_t lead = 0;             // blanks before its '#'
    std::size_t body = 0;             // where the replacement begins on its first line (blanks skipped)
    std::string text;                 // the first line
    std::vector<std::pair<std::size_t, char>> braces; // the first line's braces that count
    std::size_t end = 0;                              // the end of the first line's code
};

// Where the replacement of "#define NAME(…)" begins on its line, blanks
// skipped; npos for a line that defines nothing.
std::size_t macro_replacement(std::string_view line);

// The one macro definition whose braces make up the whole difference of a
// text that is one brace off, where every other definition and the code
// around them balance, and the macro is more than a brace of its own
// ("#define BEGIN_DECLS extern "C" {" is written not to balance).
std::optional<OddMacro> odd_macro(const ScanRules& rules, const ReadHintLines& read);

// The macro's replacement as a text of its own: the first line without
// "#define NAME(…)" (at the '#''s indentation), every line without its '\'.
ReadHintLines macro_body(const ReadHintLines& read, const OddMacro& m);

// Where a brace was lost in a macro of one line: a '{' before the '}' that
// closes nothing ("#define A  1, 2 }", "do  f(); } while (0)"), a '}' at
// the end of its code. None where braces before that '}' leave it open to
// doubt.
std::optional<BraceHint> one_line_macro_hint(const OddMacro& m);

// Where a '}' lost from within a line's code before `end` goes back, by the
// blanks it left: "{ a, b }, c", "= { 0 };", "{ a, b };", "{ a; };", "struct { a; } b;" and "{ a; })"
// (a ')' that closes what opened before the '{'). None for a line whose last
// '{' is closed on it.
std::optional<std::size_t> close_within(std::string_view line, std::size_t end);

} // namespace mirutona::hint
