// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <QString>

namespace mirutona {

class Form1;

void filewr_click(Form1& form);  // ファイルに保存: back to the file the text came from
void clip_wr_click(Form1& form); // クリップボードに貼り付け
void csv_out_click(Form1& form); // CSV出力

struct Written;

// The message for a write whose file was moved or removed while it was
// written, naming where the bytes went; empty if the write landed where asked.
QString written_elsewhere_message(const Written& written);

// ファイルに保存 with its messages; returns whether the file now holds the text.
bool save_to_file(Form1& form);

// Where a copy of a file's old bytes goes when its own folder takes none, in
// order: the cache folder, then the temp folder.
std::vector<std::string> copy_dirs();

} // namespace mirutona
