// SPDX-License-Identifier: MIT
#include "core/check/check_results.h"

namespace mirutona {

CheckResults::CheckResults(ScanResult scan, int line_cnt)
    : scan_(std::move(scan))
    , balance_(balance_of(scan_))
    , line_cnt_(line_cnt)
    , first_(static_cast<std::size_t>(line_cnt) + 2, 0)
{
    // Records come in line order, so each line's records are one run.
    const auto& recs = scan_.brace_list;
    std::size_t k = 0;
    for (int r = 1; r <= line_cnt_ + 1; ++r) {
        while (k < recs.size() && recs[k].pos < r) ++k;
        first_[static_cast<std::size_t>(r)] = static_cast<int>(k);
    }
}

void append_summary_piece(std::string& out, const brace_rec& rec)
{
    out += rec.brace;
    out += std::to_string(rec.pair);
    out += ' ';
}

std::string CheckResults::brace_info(int r) const
{
    std::string out;
    if (r < 1 || r > line_cnt_) return out;
    for (int k = first_[r]; k < first_[r + 1]; ++k) append_summary_piece(out, scan_.brace_list[k]);
    return out;
}

std::string CheckResults::brace_info(int r, std::size_t max_bytes, bool* cut) const
{
    std::string out;
    if (cut) *cut = false;
    if (r < 1 || r > line_cnt_) return out;
    for (int k = first_[r]; k < first_[r + 1]; ++k) {
        if (out.size() >= max_bytes) {
            if (cut) *cut = true;
            break;
        }
        append_summary_piece(out, scan_.brace_list[k]);
    }
    return out;
}

int CheckResults::brace_count(int r) const { return r < 1 || r > line_cnt_ ? 0 : first_[r + 1] - first_[r]; }

std::string CheckResults::brace_piece(int r, int k) const
{
    if (k < 0 || k >= brace_count(r)) return {};
    std::string piece;
    append_summary_piece(piece, scan_.brace_list[static_cast<std::size_t>(first_[r] + k)]);
    piece.pop_back(); // the space
    return piece;
}

int CheckResults::count(int r, char brace) const
{
    if (r < 1 || r > line_cnt_) return 0;
    int n = 0;
    for (int k = first_[r]; k < first_[r + 1]; ++k) n += scan_.brace_list[k].brace == brace;
    return n;
}

int CheckResults::pair(int k, int r, char brace) const
{
    if (r < 1 || r > line_cnt_ || k < 1) return 0;
    for (int i = first_[r]; i < first_[r + 1]; ++i) {
        if (scan_.brace_list[i].brace == brace && --k == 0) return scan_.brace_list[i].pair;
    }
    return 0;
}

} // namespace mirutona
