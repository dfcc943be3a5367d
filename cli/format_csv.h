#pragma once

#include "core/output_sink.h"
#include "core/source_check.h"

namespace mirutona {

// One file as CSV, as the window exports it but in UTF-8: line number, brace
// summary in quotes, line in quotes, quotes doubled, records ending in CR LF.
// Returns whether the braces balance.
Result<bool, ReadError> write_csv_file(OutputSink& out, int fd, const ScanRules& rules);

} // namespace mirutona
