// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/check/brace_scan.h"

namespace mirutona {

// The per-line results of one check: brace summaries, counts and partners.
// Lines are 1-based; every line has as many entries as it has braces.
class CheckResults {
public:
    CheckResults() = default;
    CheckResults(ScanResult scan, int line_cnt);

    int line_cnt() const { return line_cnt_; }
    const Balance& balance() const { return balance_; }

    // The line's braces in order, each as the brace, its partner's line (0 for
    // none) and a space, e.g. "{12 }3 "; empty for a line without braces.
    std::string brace_info(int r) const;
    // The same, cut after about `max_bytes` (at a piece's end): a line of a
    // million braces has a summary of megabytes. *cut tells whether it was.
    std::string brace_info(int r, std::size_t max_bytes, bool* cut) const;
    // The line's braces one by one, each as its summary piece without the space, e.g. "{12".
    int brace_count(int r) const;
    std::string brace_piece(int r, int k) const; // k from 0
    int open_cnt(int r) const { return count(r, '{'); }
    int close_cnt(int r) const { return count(r, '}'); }
    // Partner line of the k-th (1-based) opening or closing brace of line r; 0 if none.
    int open_pair(int k, int r) const { return pair(k, r, '{'); }
    int close_pair(int k, int r) const { return pair(k, r, '}'); }

private:
    int count(int r, char brace) const;
    int pair(int k, int r, char brace) const;

    ScanResult scan_;
    Balance balance_;
    int line_cnt_ = 0;
    std::vector<int> first_; // first_[r]: index of the first record on line r or later
};

// Appends one summary piece: the brace, the partner's line, a space.
void append_summary_piece(std::string& out, const brace_rec& rec);

} // namespace mirutona
