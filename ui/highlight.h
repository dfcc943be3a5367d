// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace mirutona {

class Form1;

// Pair highlighting: paints pale green the source cells from a brace to its
// partner, one span at a time.
void summary_dbl_click(Form1& form, int r);          // a double-click on row r's summary
void show_choices(Form1& form, int r);               // the choice window for row r's braces
void combo1_click(Form1& form, const QString& entry); // an entry picked in the choice window
void unhighlight(Form1& form);

} // namespace mirutona
