// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

class Form1;

// Before the text is replaced (any load) or the window closes: a corrected
// line not yet saved is not thrown away without asking. Returns whether to go on.
bool may_drop_text(Form1& form);

} // namespace mirutona
