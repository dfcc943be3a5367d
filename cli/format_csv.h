// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/output_sink.h"
#include "core/report/source_check.h"

namespace mirutona {

// One file as CSV, as the window exports it but in UTF-8: line number, brace
// summary in quotes, line in quotes, quotes doubled, records ending in CR LF.
// With `path` given (the checker was given several files), every record
// starts with it, quoted the same way, so that the files can be told apart.
// Returns whether the braces balance.
Result<bool, ReadError> write_csv_file(OutputSink& out, int fd, const ScanRules& rules, const std::string* path);

} // namespace mirutona
