// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

// Teaches Qt's accessibility how to read the window's own controls (the
// line boxes and the report box). Once per program; later calls do nothing.
void install_accessibility();

} // namespace mirutona
