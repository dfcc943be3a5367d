// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/hint/brace_hint.h"
#include "core/check/brace_scan.h"
#include "core/files/file_read.h"
#include "core/check/literal_scan.h"
#include "core/output_sink.h"
#include "core/report/diagnostic.h"
#include "core/report/source_summary.h"
#include "core/text/position_tracker.h"
#include "core/result.h"
#include "core/check/scan_rules.h"
#include "core/text/text_format.h"

namespace mirutona {

// Reads the file from its start (twice when it turns out to be code page 932).
// With `beside`, a thread of its own reads the file and checks its UTF-8
// while this one scans it: for a large file when a core would else be idle.
Result<SourceSummary, ReadError> summarize_source(int fd, const ScanRules& rules = {},
                                                  std::size_t piece_size = default_piece_size, bool beside = false);

// Reports what summarize_source found, with positions, one diagnostic per
// brace: first the '}' that stopped the scan, then in line order every '{'
// left open and every line with bidi control characters, every full-width
// brace outside comments and every line indented with ideographic spaces, a
// line's braces before its warnings; last, for a text that does not balance,
// where a brace was probably lost, if its indentation tells (see
// brace_hint.h). Nothing for a balanced text without such characters.
// Full-width characters inside comments (and, when they are read, literals)
// are no concern of a compiler's.
// (The window's report also lists the stopping '}' among the braces left
// open; a diagnostic names each brace once.)
Result<bool, ReadError> report_problems(int fd, const SourceSummary& summary,
                                        const std::function<void(const Diagnostic&)>& emit,
                                        std::size_t piece_size = default_piece_size);

// The CSV of the file as the window exports it (UTF-8): line number, brace
// summary, line; `prefix` before every record. Never holds the text; about 8
// bytes per brace. Returns whether the braces balance.
Result<bool, ReadError> write_csv(int fd, OutputSink& out, const ScanRules& rules = {}, std::string_view prefix = {},
                                  std::size_t piece_size = default_piece_size);

} // namespace mirutona
