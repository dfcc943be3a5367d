// SPDX-License-Identifier: MIT
// One JSON document: the tool and the column unit, then every file with its
// encoding, line count, balance and problems (line, column, kind, severity,
// text), or the reason it could not be read. A path that is not UTF-8 is
// given readably (bytes that are not UTF-8 as U+FFFD) and, beside it, exactly
// (its bytes in base64), so that two such files never look the same.
#include <algorithm>

#include "core/decimal.h"
#include "core/text/utf8_validator.h"
#include "core/version.h"
#include "formatter.h"
#include "json_text.h"

namespace mirutona {

namespace {

std::string base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

void append_path(std::string& t, const std::string& path)
{
    t.append("{\"path\":");
    append_json_string(t, path);
    if (!check_utf8(path).valid) t.append(",\"path_base64\":\"").append(base64(path)).append("\"");
}

class JsonFormatter : public Formatter {
public:
    explicit JsonFormatter(ColumnUnit unit) : unit_(unit) {}

    void begin(OutputSink& out) override
    {
        out.text().append("{\"tool\":{\"name\":\"mirutona-check\",\"version\":");
        append_json_string(out.text(), version);
        out.text().append("},\"column_unit\":\"").append(unit_ == ColumnUnit::byte ? "byte" : "display").append("\",\"files\":[");
    }

    void file(OutputSink& out, const std::string& path, const SourceSummary& summary) override
    {
        std::string& t = next_file(out);
        append_path(t, path);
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
        append_decimal(t, column_in(d, unit_));
        t.append(",\"kind\":\"").append(kind_name(d.kind)).append("\",\"severity\":\"");
        t.append(severity_name(d.kind)).append("\",\"text\":");
        append_json_string(t, diagnostic_text(d));
        t += '}';
        out.flush_if_full();
    }

    void file_end(OutputSink& out, const std::string&, const SourceSummary&) override { out.text().append("]}"); }

    void unreadable(OutputSink& out, const std::string& path, const std::string& reason) override
    {
        std::string& t = next_file(out);
        append_path(t, path);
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

    ColumnUnit unit_;
    bool first_file_ = true;
    bool first_problem_ = true;
};

} // namespace

std::unique_ptr<Formatter> make_json_formatter(ColumnUnit unit) { return std::make_unique<JsonFormatter>(unit); }

} // namespace mirutona
