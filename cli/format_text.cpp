// PATH:LINE:COLUMN: error: TEXT, the form gcc, Emacs, Vim's quickfix and CI
// annotations read; PATH: and the balanced text for a balanced file.
#include "core/decimal.h"
#include "core/report.h"
#include "formatter.h"

namespace mirutona {

namespace {

class TextFormatter : public Formatter {
public:
    explicit TextFormatter(bool quiet) : quiet_(quiet) {}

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
        append_decimal(t, d.column);
        t.append(d.kind == Diagnostic::Kind::bidi_control ? ": warning: " : ": error: ");
        t.append(diagnostic_text(d));
        t += '\n';
        out.flush_if_full();
    }

private:
    bool quiet_;
};

} // namespace

std::unique_ptr<Formatter> make_text_formatter(bool quiet) { return std::make_unique<TextFormatter>(quiet); }

} // namespace mirutona
