// One JSON document: the tool, then every file with its encoding, line count,
// balance and problems (line, display column, kind, severity, text), or the
// reason it could not be read.
#include "core/decimal.h"
#include "core/version.h"
#include "formatter.h"
#include "json_text.h"

namespace mirutona {

namespace {

class JsonFormatter : public Formatter {
public:
    void begin(OutputSink& out) override
    {
        out.text().append("{\"tool\":{\"name\":\"mirutona-check\",\"version\":");
        append_json_string(out.text(), version);
        out.text().append("},\"files\":[");
    }

    void file(OutputSink& out, const std::string& path, const SourceSummary& summary) override
    {
        std::string& t = next_file(out);
        t.append("{\"path\":");
        append_json_string(t, path);
        t.append(",\"encoding\":\"").append(encoding_name(summary.encoding)).append("\",\"lines\":");
        append_decimal(t, summary.lines);
        t.append(",\"balanced\":").append(summary.balance.balanced() ? "true" : "false").append(",\"problems\":[");
        first_problem_ = true;
    }

    void problem(OutputSink& out, const std::string&, const Diagnostic& d) override
    {
        std::string& t = out.text();
        t.append(first_problem_ ? "\n" : ",\n");
        first_problem_ = false;
        t.append("{\"line\":");
        append_decimal(t, d.line);
        t.append(",\"column\":");
        append_decimal(t, d.column);
        t.append(",\"kind\":\"").append(kind_name(d.kind)).append("\",\"severity\":\"");
        t.append(d.kind == Diagnostic::Kind::bidi_control ? "warning" : "error").append("\",\"text\":");
        append_json_string(t, diagnostic_text(d));
        t += '}';
        out.flush_if_full();
    }

    void file_end(OutputSink& out, const std::string&, const SourceSummary&) override { out.text().append("]}"); }

    void unreadable(OutputSink& out, const std::string& path, const std::string& reason) override
    {
        std::string& t = next_file(out);
        t.append("{\"path\":");
        append_json_string(t, path);
        t.append(",\"error\":");
        append_json_string(t, reason);
        t += '}';
    }

    void end(OutputSink& out) override { out.text().append("\n]}\n"); }

private:
    std::string& next_file(OutputSink& out)
    {
        out.text().append(first_file_ ? "\n" : ",\n");
        first_file_ = false;
        return out.text();
    }

    bool first_file_ = true;
    bool first_problem_ = true;
};

} // namespace

std::unique_ptr<Formatter> make_json_formatter() { return std::make_unique<JsonFormatter>(); }

} // namespace mirutona
