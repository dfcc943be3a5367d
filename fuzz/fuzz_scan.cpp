// SPDX-License-Identifier: MIT
// The scan, its results, report and CSV on any text, with the invariants that
// tie them together.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/check/check_results.h"
#include "core/report/csv.h"
#include "core/text/line_split.h"
#include "core/report/report.h"
#include "core/text/utf8.h"

using namespace mirutona;

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

// A streamed scan's outcome in the window's form: the open braces' lines from the records.
bool same_balance(const TextBalance& streamed, const Balance& balance, const ScanResult& scan)
{
    std::vector<Unmatched> unmatched;
    streamed.open.for_each([&](std::uint64_t o) {
        if (o <= scan.brace_list.size()) unmatched.push_back({'{', scan.brace_list[o - 1].pos});
    });
    if (streamed.stop_line != 0) unmatched.push_back({'}', static_cast<int>(streamed.stop_line)});
    return streamed.stop_line == balance.stop_line && unmatched == balance.unmatched;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size)).text;
    const SourceLines lines = split_lines(text);
    const int n = static_cast<int>(lines.size());
    const ScanResult scan = scan_lines(lines);
    const ScanResult whole = scan_text(text);
    check(whole.stop_line == scan.stop_line && whole.brace_list.size() == scan.brace_list.size());

    // Every partner points back, and pairs are a '{' before its '}'.
    const auto& recs = scan.brace_list;
    for (std::size_t k = 0; k < recs.size(); ++k) {
        check(recs[k].pos >= 1 && recs[k].pos <= n);
        check(whole.brace_list[k].brace == recs[k].brace && whole.brace_list[k].pos == recs[k].pos
              && whole.brace_list[k].pair == recs[k].pair);
        if (recs[k].pair == 0) continue;
        check(recs[k].brace == '{' ? recs[k].pair >= recs[k].pos : recs[k].pair <= recs[k].pos);
    }
    // A stop is the last record, a '}' on the stop line without partner.
    if (scan.stop_line != 0) {
        check(!recs.empty() && recs.back().brace == '}' && recs.back().pair == 0 && recs.back().pos == scan.stop_line);
    }

    const CheckResults results(scan, n);
    std::size_t pieces = 0;
    for (int r = 1; r <= n; ++r) {
        const std::string info = results.brace_info(r);
        const int braces = results.open_cnt(r) + results.close_cnt(r);
        int spaces = 0;
        for (const char c : info) spaces += c == ' ';
        check(spaces == braces && (info.empty() || info.back() == ' '));
        pieces += static_cast<std::size_t>(braces);
    }
    check(pieces == recs.size());

    const Balance balance = results.balance();
    bool open_left = false;
    for (const brace_rec& rec : recs) open_left |= rec.pair == 0;
    check(balance.balanced() == (!open_left && scan.stop_line == 0));
    check(same_balance(check_text(text), balance, scan));
    const auto entries = report(balance);
    check(!entries.empty() && (entries.size() == 1 && entries[0].line == 0) == balance.balanced());

    const std::string csv = csv_text(lines, &results);
    check(count_lines(csv) >= lines.size());
    return 0;
}
