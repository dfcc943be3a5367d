// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QString>

namespace mirutona {

class Form1;

// Loads are all or nothing: the new text is read and decoded completely
// before anything on the window changes. Each first asks about corrections
// not yet saved. Paths are bytes, opened exactly as given.
void filerd_click(Form1& form);                        // ファイルから読み込み
void drop_file(Form1& form, const std::string& path);  // a file dropped on the window
void clip_rd_click(Form1& form);                       // クリップボードから読み込み

// A file named on the command line: loaded as ファイルから読み込み loads the
// file chosen in its dialog.
void load_named_file(Form1& form, const std::string& path);

} // namespace mirutona
