// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

// Values both windows use.
struct Module1 {
    int sel_from = 0; // rows at the two ends of the highlighted span; 0: none
    int sel_to = 0;
};

} // namespace mirutona
