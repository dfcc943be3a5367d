// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

#include "core/check/scan_rules.h"
#include "core/files/file_read.h"
#include "core/output_sink.h"
#include "core/result.h"

namespace mirutona::source {

// The CSV of the file (see write_csv): a first pass for every brace's
// partner, a second that writes the records.
Result<bool, ReadError> write_csv_records(int fd, OutputSink& out, const ScanRules& rules, std::string_view prefix,
                                          std::size_t piece_size);

} // namespace mirutona::source
