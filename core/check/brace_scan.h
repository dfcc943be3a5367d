// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/check/open_braces.h"
#include "core/text/source_lines.h"

namespace mirutona {

// One brace found outside comments.
struct brace_rec {
    char brace; // '{' or '}'
    int pos;    // the line it stands on
    int pair;   // the partner's line; 0 while it has none
};

struct ScanResult {
    std::vector<brace_rec> brace_list; // in the order the braces occur
    int stop_line = 0;                 // the line of a '}' that found no partner; 0 if none
};

// A brace still without partner when a scan ended.
struct Unmatched {
    char brace;
    int line;
    bool operator==(const Unmatched&) const = default;
};

// What a report of the window needs: where the scan stopped and which braces stayed open, in order.
struct Balance {
    int stop_line = 0;
    std::vector<Unmatched> unmatched;
    bool balanced() const { return stop_line == 0 && unmatched.empty(); }
};

// Scans the lines for braces outside // and /* */ comments and pairs every '}'
// with the innermost '{' still open; stops at the first '}' without partner.
// before_line(i) runs before line i is scanned.
ScanResult scan_lines(const SourceLines& lines, const std::function<void(int)>& before_line = {});

// The same scan over a whole text with its line breaks (CR LF, CR or LF), in one pass.
ScanResult scan_text(std::string_view text);

Balance balance_of(const ScanResult& scan);

// The outcome of a scan that kept only what a report needs, in memory that
// does not grow with the text: braces are known by their ordinal, the n-th
// brace the scan recorded.
struct TextBalance {
    std::int64_t stop_line = 0;     // the line of the '}' that found no partner; 0 if none
    std::uint64_t stop_ordinal = 0; // its ordinal
    OpenBraces open;                // the '{' still open at the end (or at the stop)
    bool balanced() const { return stop_line == 0 && open.empty(); }
};

// The same scan over a whole text; `first_line` numbers its first line.
TextBalance check_text(std::string_view text, std::int64_t first_line = 1);

} // namespace mirutona
