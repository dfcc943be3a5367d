// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/literal_scan.h"

namespace mirutona {

// Which braces count: the window's rules (the default), or with comments and
// literals read as the compilers of `language` read them.
struct ScanRules {
    bool literals = false;
    Language language = Language::c;
};

} // namespace mirutona
