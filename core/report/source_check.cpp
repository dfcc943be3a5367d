// SPDX-License-Identifier: MIT
#include "core/report/source_check.h"

#include <string>
#include <vector>

#include "core/hint/fullwidth_hint.h"
#include "core/report/csv_pass.h"
#include "core/report/report_pass.h"
#include "core/report/summary_pass.h"
#include "core/report/text_lines.h"

namespace mirutona {

// The passes, each in a unit of its own: summary_pass.h (the first, for the
// balance), report_pass.h (positions of what it found, in order),
// csv_pass.h with partner_pass.h (the CSV's two); source_pass.h holds what
// they share, text_lines.h the reader of decoded lines that the CSV and the
// lost brace's hint share.

Result<SourceSummary, ReadError> summarize_source(int fd, const ScanRules& rules, std::size_t piece_size, bool beside)
{
    return source::read_summary(fd, rules, piece_size, beside);
}

namespace {

// The file's lines as the finder reads them, each time from the start.
ReadHintLines hint_lines(int fd, const SourceSummary& summary, std::size_t piece_size)
{
    return [fd, &summary, piece_size](const HintLineVisitor& visit) {
        source::TextLines lines(fd, summary.encoding, piece_size);
        std::string line;
        while (true) {
            const auto got = lines.next_line(line, most_hint_line);
            if (!got) return false;
            if (!got.value() || !visit(line)) return true;
        }
    };
}

// Where a brace (or two alike) was probably lost from a file that does not
// balance, read twice more one line at a time; none when it cannot be read
// again.
std::vector<BraceHint> lost_brace_hints(int fd, const SourceSummary& summary, std::size_t piece_size)
{
    if (summary.lines > most_hint_lines) return {};
    const ReadHintLines lines = hint_lines(fd, summary, piece_size);
    return summary.fullwidth ? find_hints_with_fullwidth(summary.rules, lines) : find_brace_hints(summary.rules, lines);
}

} // namespace

Result<bool, ReadError> report_problems(int fd, const SourceSummary& summary, const std::function<void(const Diagnostic&)>& emit,
                                        std::size_t piece_size)
{
    if (summary.balance.balanced() && !summary.bidi && !summary.fullwidth) return true;
    const auto found = source::report_found(fd, summary, emit, piece_size);
    if (!found) return found;
    if (summary.balance.balanced()) return true;
    const std::vector<BraceHint> hints = lost_brace_hints(fd, summary, piece_size);
    for (const BraceHint& hint : hints) {
        Diagnostic d = Diagnostic::at(note_kind(hint.kind), hint.line, hint.at, hint.brace);
        d.spot = hint.spot;
        d.last_line = hint.last_line;
        // One brace put back balances the text only where one was lost.
        if (hints.size() == 1)
            d.fix = find_brace_fix(hint, summary.rules, hint_lines(fd, summary, piece_size),
                                   source::first_line_break(fd, summary.encoding.text_start));
        emit(d);
    }
    return true;
}

Result<bool, ReadError> write_csv(int fd, OutputSink& out, const ScanRules& rules, std::string_view prefix,
                                  std::size_t piece_size)
{
    return source::write_csv_records(fd, out, rules, prefix, piece_size);
}

} // namespace mirutona
