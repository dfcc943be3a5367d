// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/brace_hint.h"
#include "core/hint/hint_input.h"
#include "core/hint/places.h"

namespace mirutona::hint {

// Two braces alike (`brace`) lost: each of `places`, where the first may have
// gone, is tried, and the best few are put back to ask the one-brace finder
// for the second. A pair counts when each place is the finder's note with
// the other brace put back; the notes are given, in line order, only when
// exactly one pair does.
std::vector<BraceHint> find_two_lost(const ScanRules& rules, const ReadHintLines& read, std::vector<Place> places, char brace,
                                     int tab);

} // namespace mirutona::hint
