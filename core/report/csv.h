// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "core/text/source_lines.h"

namespace mirutona {

class CheckResults;

// One CSV record: the line number, the summary and the line in double quotes
// (quotes inside doubled), ending with CR LF.
void append_csv_record(std::string& out, int number, std::string_view summary, std::string_view line);

// The CSV of a text as UTF-8. Without results every summary field is empty.
std::string csv_text(const SourceLines& lines, const CheckResults* results);

// The CSV file's bytes: code page 932, or UTF-8 with a byte order mark when
// some character has no code page 932 form.
std::string csv_file_bytes(const SourceLines& lines, const CheckResults* results);

} // namespace mirutona
