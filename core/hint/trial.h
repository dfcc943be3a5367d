// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/blocks.h"
#include "core/hint/hint_input.h"
#include "core/hint/places.h"
#include "core/text/position_tracker.h"

namespace mirutona::hint {

struct Tried {
    Place place;
    Blocks blocks;
    TextPosition at;
};

// Each place tried, and the text as it is, read again.
struct Trial {
    std::vector<Tried> tried;
    Blocks blocks;
};

// Reads the text again with the brace of each place put back, all places at
// once; nothing when the text could not be read, or when every place, put
// back, leaves more than `most_unpaired` '}' without partner (then none can
// be the one, and reading stops there).
std::optional<Trial> try_places(const ScanRules& rules, const ReadHintLines& read, std::vector<Place> places, int tab = 8,
                                std::int64_t most_unpaired = 0);

} // namespace mirutona::hint
