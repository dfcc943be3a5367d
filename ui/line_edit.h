// SPDX-License-Identifier: MIT
#pragma once

#include "core/hint/brace_fix.h"

namespace mirutona {

class Form1;

// Correcting one line in place through Text1 (its number) and Text4 (its text).
void start_edit(Form1& form, int r); // a double-click on row r's source cell
// The note's fix offered as an edit of its line: nothing changes until Enter.
void start_fix_edit(Form1& form, const LineFix& fix);
void text4_enter(Form1& form);       // Enter in Text4: write the line back
void abandon_edit(Form1& form);      // a click on the window's background, or a load

} // namespace mirutona
