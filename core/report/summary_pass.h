// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "core/check/scan_rules.h"
#include "core/files/file_read.h"
#include "core/report/source_summary.h"
#include "core/result.h"

namespace mirutona::source {

// The first pass: reads the file from its start (twice when it turns out to
// be code page 932) for its balance, lines and bidi control characters.
// With `beside`, the file is read in a thread of its own while this one scans.
Result<SourceSummary, ReadError> read_summary(int fd, const ScanRules& rules, std::size_t piece_size, bool beside = false);

} // namespace mirutona::source
