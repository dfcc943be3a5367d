// SPDX-License-Identifier: MIT
#include "core/report/csv_pass.h"

#include <optional>
#include <string>

#include "core/decimal.h"
#include "core/report/partner_pass.h"
#include "core/report/source_pass.h"
#include "core/report/text_lines.h"

namespace mirutona::source {

namespace {

// The second pass of the CSV: the scan again, writing each brace's summary
// piece into its line's record, and the line's text beside it.
class CsvPass {
public:
    CsvPass(const PartnerSink& partners, TextLines& lines, OutputSink& out, const ScanRules& rules, std::string_view prefix)
        : partners_(partners)
        , lines_(lines)
        , out_(out)
        , scanner_(*this, rules)
        , prefix_(prefix)
    {
    }
    CsvPass(const CsvPass&) = delete;
    CsvPass& operator=(const CsvPass&) = delete;

    void piece(const Piece& p)
    {
        if (!error_) scanner_.feed(p.data, p.scan, p.avail, p.before);
    }

    // Ends the last record and writes those of the lines after it.
    Result<bool, ReadError> finish()
    {
        if (record_ > 0) end_record();
        while (!error_) {
            // Only the text knows whether a further line exists.
            const std::size_t mark = out_.text().size();
            out_.text().append(prefix_);
            append_decimal(out_.text(), written_ + 1);
            out_.text() += ",\"\",\"";
            const auto copied = lines_.copy_line(out_);
            if (!copied) return fail(copied.error());
            if (!copied.value()) {
                out_.text().resize(mark);
                return true;
            }
            out_.text() += "\"\r\n";
            ++written_;
        }
        return fail(*error_);
    }

    // Sink of the scan.
    void open(std::int64_t line, const char*) { summary_piece(line, '{'); }
    bool close(std::int64_t line, const char*)
    {
        summary_piece(line, '}');
        return ordinal_ < partners_.partners().size() || partners_.balanced();
    }

private:
    void summary_piece(std::int64_t line, char brace)
    {
        while (record_ != line && !error_) {
            if (record_ > 0) end_record();
            record_ = written_ + 1;
            out_.text().append(prefix_);
            append_decimal(out_.text(), record_);
            out_.text() += ",\"";
        }
        if (error_ || ordinal_ >= partners_.partners().size()) return;
        const std::int64_t partner = partners_.partners()[ordinal_++];
        std::string& t = out_.text();
        t += brace;
        append_decimal(t, partner < 0 ? 0 : partner);
        t += ' ';
        out_.flush_if_full();
    }

    void end_record()
    {
        out_.text() += "\",\"";
        const auto copied = lines_.copy_line(out_);
        if (!copied) error_ = copied.error();
        out_.text() += "\"\r\n";
        out_.flush_if_full();
        written_ = record_;
        record_ = 0;
    }

    const PartnerSink& partners_;
    TextLines& lines_;
    OutputSink& out_;
    RuleScanner<CsvPass> scanner_;
    std::uint64_t ordinal_ = 0;
    std::int64_t record_ = 0;  // the record whose summary is being written; 0 for none
    std::int64_t written_ = 0; // records written whole
    std::optional<ReadError> error_;
    std::string_view prefix_;
};

} // namespace

Result<bool, ReadError> write_csv_records(int fd, OutputSink& out, const ScanRules& rules, std::string_view prefix,
                                          std::size_t piece_size)
{
    PartnerPass first(rules);
    const auto encoding = run_first_pass(fd, rules, piece_size, first);
    if (!encoding) return fail(encoding.error());
    TextLines lines(fd, encoding.value(), piece_size);
    CsvPass csv(first.partners(), lines, out, rules, prefix);
    const auto ran = run_pass(fd, encoding.value(), rules, piece_size, csv);
    if (!ran) return fail(ran.error());
    const auto finished = csv.finish();
    if (!finished) return fail(finished.error());
    return first.partners().balanced();
}

} // namespace mirutona::source
