// SPDX-License-Identifier: MIT
// PATH:LINE:COLUMN: error: TEXT, the form gcc, Emacs, Vim's quickfix and CI
// annotations read; PATH: and the balanced text for a balanced file.
#include "core/decimal.h"
#include "core/report/report.h"
#include "formatter.h"

namespace mirutona {

namespace {

class TextFormatter : public Formatter {
public:
    TextFormatter(bool quiet, ColumnUnit unit)
        : quiet_(quiet)
        , unit_(unit)
    {
    }

    void file(OutputSink& out, const std::string& path, const SourceSummary& summary) override
    {
        if (quiet_ || !summary.balance.balanced()) return;
        out.text().append(path).append(": ").append(balanced_text).append("\n");
    }

    void problem(OutputSink& out, const std::string& path, const Diagnostic& d) override
    {
        std::string& t = out.text();
        t.append(path);
        t += ':';
        append_decimal(t, d.line);
        t += ':';
        append_decimal(t, column_in(d, unit_));
        t.append(": ").append(severity_name(d.kind)).append(": ");
        t.append(diagnostic_text(d));
        t += '\n';
        out.flush_if_full();
    }

private:
    bool quiet_;
    ColumnUnit unit_;
};

} // namespace

std::unique_ptr<Formatter> make_text_formatter(bool quiet, ColumnUnit unit)
{
    return std::make_unique<TextFormatter>(quiet, unit);
}

} // namespace mirutona
