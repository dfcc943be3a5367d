// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"
#include "core/hint/hint_note.h"

namespace mirutona::hint {

// A brace lost from a line outside every block that is whole in itself
// ("typedef struct { int a; } t;"): the rest of the text balances, the line
// ends its statement and no deeper line follows it, and the blanks the brace
// left on the line show its place ("struct  int a; } t;", "int a;  t;").
// The note's place is where the brace goes back (BraceHint::exact).
std::optional<BraceHint> find_line_hint(const ScanRules& rules, const ReadHintLines& read);

} // namespace mirutona::hint
