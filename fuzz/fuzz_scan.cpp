// The scan, its results, report and CSV on any text, with the invariants that
// tie them together.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/check_results.h"
#include "core/csv.h"
#include "core/line_split.h"
#include "core/report.h"
#include "core/utf8.h"

using namespace mirutona;

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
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
    const Balance streamed = check_text(text);
    check(streamed.stop_line == balance.stop_line && streamed.unmatched == balance.unmatched);
    // The same text in pieces, as the checker reads files.
    BraceStream stream;
    const std::size_t piece = size > 0 ? 1 + data[0] % 7 : 1;
    for (std::size_t at = 0; at < text.size(); at += piece) stream.feed(std::string_view(text).substr(at, piece));
    const Balance pieces_balance = stream.finish();
    check(pieces_balance.stop_line == balance.stop_line && pieces_balance.unmatched == balance.unmatched);
    const auto entries = report(balance);
    check(!entries.empty() && (entries.size() == 1 && entries[0].line == 0) == balance.balanced());

    const std::string csv = csv_text(lines, &results);
    check(count_lines(csv) >= lines.size());
    return 0;
}
