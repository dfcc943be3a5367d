// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/check/open_braces.h"

namespace mirutona {

// Counts the braces a scan records and keeps those still open; notes where
// the scan stops. What a report needs, in little memory.
struct BalanceSink {
    std::uint64_t ordinal = 0;
    OpenBraces open_braces;
    std::int64_t stop_line = 0;
    std::uint64_t stop_ordinal = 0;
    const char* stop_at = nullptr;

    void open(std::int64_t, const char*) { open_braces.push(++ordinal); }
    bool close(std::int64_t line, const char* at)
    {
        ++ordinal;
        if (open_braces.empty()) {
            stop_line = line;
            stop_ordinal = ordinal;
            stop_at = at;
            return false;
        }
        open_braces.pop();
        return true;
    }
};

} // namespace mirutona
