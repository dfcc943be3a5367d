// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

class Form1;

// チェック: scans the loaded lines, fills the summaries, the report and the colours.
void chk_click(Form1& form);

} // namespace mirutona
