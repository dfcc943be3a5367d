// SPDX-License-Identifier: MIT
// The checker's passes over a file of any bytes, read in small pieces, against
// the window's decoder and scan of the whole text: line count, balance, the
// lines of the reported braces, the hint (as found on the decoded lines), the
// CSV.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/hint/fullwidth_hint.h"
#include "core/check/check_results.h"
#include "core/report/csv.h"
#include "core/text/decode.h"
#include "core/report/source_check.h"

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
    std::vector<Diagnostic> hinted;
    check(report_problems(fd, summary.value(), [&](const Diagnostic& d) {
              check(d.line >= 1 && d.column >= 1);
              if (d.kind == Diagnostic::Kind::unmatched_close) stop = d.line;
              if (d.kind == Diagnostic::Kind::unclosed) reported.push_back({d.brace, static_cast<int>(d.line)});
              if (d.kind == Diagnostic::Kind::lost_brace || d.kind == Diagnostic::Kind::extra_brace
                  || d.kind == Diagnostic::Kind::conditional_braces || d.kind == Diagnostic::Kind::brace_in_literal)
                  hinted.push_back(d);
          }, piece).ok());
    // One diagnostic per brace: the '}' that stopped the scan is not told again as unclosed.
    std::vector<Unmatched> open = balance.unmatched;
    if (balance.stop_line != 0) open.pop_back();
    check(stop == balance.stop_line && reported == open);
    const std::vector<BraceHint> hints = balance.balanced() ? std::vector<BraceHint>{}
                                                            : find_hints_with_fullwidth({}, [&](const HintLineVisitor& visit) {
                                                                  for (const std::string_view line : lines)
                                                                      if (!visit(line)) break;
                                                                  return true;
                                                              });
    check(hints.size() == hinted.size() && hints.size() <= 2);
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const BraceHint& hint = hints[i];
        const Diagnostic& said = hinted[i];
        check(said.line == hint.line && said.column == hint.at.column && said.character == hint.at.character);
        check(said.brace == hint.brace && hint.line >= 1 && hint.line <= static_cast<std::int64_t>(lines.size()) + 1);
        check(said.kind == note_kind(hint.kind));
    }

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
