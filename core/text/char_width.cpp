// SPDX-License-Identifier: MIT
#include "core/text/char_width.h"

#include <algorithm>
#include <iterator>

namespace mirutona {

namespace {

struct WidthRun {
    char32_t first;
    char32_t last;
    int width;
};

constexpr WidthRun runs[] = {
#include "char_width_table.inc"
};

} // namespace

int char_width(char32_t c)
{
    if (c > 0 && c < 0x300) return 1; // the common case: the table has nothing here
    const auto* run = std::upper_bound(std::begin(runs), std::end(runs), c,
                                       [](char32_t v, const WidthRun& r) { return v < r.first; });
    if (run == std::begin(runs)) return 1;
    --run;
    return c <= run->last ? run->width : 1;
}

} // namespace mirutona
