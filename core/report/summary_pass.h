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
Result<SourceSummary, ReadError> read_summary(int fd, const ScanRules& rules, std::size_t piece_size);

} // namespace mirutona::source
