// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"
#include "core/hint/hint_note.h"
#include "core/hint/places.h"

namespace mirutona::hint {

// The note of a text that lost one brace, if any.
using OneBraceNote = std::function<std::optional<BraceHint>(const ReadHintLines& read)>;

// Two braces alike (`brace`) lost: each of `places`, where the first may have
// gone, is tried, and the best few are put back to ask `one_brace` for the
// second. A pair counts when each place is the finder's note with
// the other brace put back; the notes are given, in line order, only when
// exactly one pair does.
std::vector<BraceHint> find_two_lost(const ScanRules& rules, const ReadHintLines& read, std::vector<Place> places, char brace,
                                     int tab, const OneBraceNote& one_brace);

} // namespace mirutona::hint
