// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

class Form1;

// Correcting one line in place through Text1 (its number) and Text4 (its text).
void start_edit(Form1& form, int r); // a double-click on row r's source cell
void text4_enter(Form1& form);       // Enter in Text4: write the line back
void abandon_edit(Form1& form);      // a click on the window's background, or a load

} // namespace mirutona
