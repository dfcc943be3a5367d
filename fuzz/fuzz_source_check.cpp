// SPDX-License-Identifier: MIT
// The checker's passes over a file of any bytes, read in small pieces, against
// the window's decoder and scan of the whole text: line count, balance, the
// lines of the reported braces, the CSV.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/check_results.h"
#include "core/csv.h"
#include "core/decode.h"
#include "core/source_check.h"

using namespace mirutona;

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 16 + data[0] % 48;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));

    const SourceLines lines(decode_bytes(bytes).text);
    const ScanResult scan = scan_lines(lines);
    const Balance balance = balance_of(scan);

    const auto summary = summarize_source(fd, {}, piece);
    check(summary.ok() && summary.value().lines == static_cast<std::int64_t>(lines.size()));
    check(summary.value().balance.balanced() == balance.balanced());
    std::vector<Unmatched> reported;
    std::int64_t stop = 0;
    check(report_problems(fd, summary.value(), [&](const Diagnostic& d) {
              check(d.line >= 1 && d.column >= 1);
              if (d.kind == Diagnostic::Kind::unmatched_close) stop = d.line;
              if (d.kind == Diagnostic::Kind::unclosed) reported.push_back({d.brace, static_cast<int>(d.line)});
          }, piece).ok());
    // One diagnostic per brace: the '}' that stopped the scan is not told again as unclosed.
    std::vector<Unmatched> open = balance.unmatched;
    if (balance.stop_line != 0) open.pop_back();
    check(stop == balance.stop_line && reported == open);

    std::string csv;
    {
        OutputSink out([&](std::string_view t) { csv += t; });
        check(write_csv(fd, out, {}, {}, piece).ok());
    }
    const CheckResults results(scan, static_cast<int>(lines.size()));
    check(csv == csv_text(lines, &results));
    ::close(fd);
    return 0;
}
