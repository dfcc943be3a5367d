// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

#include "core/files/file_read.h"
#include "core/report/diagnostic.h"
#include "core/report/source_summary.h"
#include "core/result.h"

namespace mirutona::source {

// The errors and warnings, in order: the '}' that stopped the scan, then the
// braces left open, the lines with bidi control characters and the
// full-width look-alikes a compiler meets, found again
// from what the first pass kept (see report_problems).
Result<bool, ReadError> report_found(int fd, const SourceSummary& summary, const std::function<void(const Diagnostic&)>& emit,
                                     std::size_t piece_size);

} // namespace mirutona::source
