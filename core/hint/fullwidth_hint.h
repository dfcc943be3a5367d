// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/brace_hint.h"
#include "core/hint/hint_input.h"

namespace mirutona {

// The note of a text that does not balance, where a full-width look-alike
// (｛ or ｝, what an input method left on types) stands where its brace
// should: read as its ASCII brace it alone balances the text, and the note
// names it (spot `HintSpot::fullwidth`) instead of asking for one more brace.
// Where several would, the one nearest the place indentation points at wins,
// and none without one. Where none would, the notes are find_brace_hints'.
// Reads the text once more than find_brace_hints, in memory that does not
// grow with it.
std::vector<BraceHint> find_hints_with_fullwidth(const ScanRules& rules, const ReadHintLines& read);

} // namespace mirutona
