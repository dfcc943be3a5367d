// SARIF 2.1.0 for code scanning: one run of mirutona-check with one rule per
// kind of problem, each problem a result at its line and column (columns in
// Unicode code points, as the run declares); files that could not be read are
// notifications of the invocation.
#include <vector>

#include "core/decimal.h"
#include "core/version.h"
#include "formatter.h"
#include "json_text.h"

namespace mirutona {

namespace {

struct Rule {
    Diagnostic::Kind kind;
    const char* name;
    const char* description;
    const char* level;
};

const Rule rules[] = {
    {Diagnostic::Kind::unmatched_close, "UnmatchedClosingBrace", "対応する{がない}。ここでチェックが止まります。", "error"},
    {Diagnostic::Kind::unclosed, "UnclosedBrace", "閉じられていない中かっこ。", "error"},
    {Diagnostic::Kind::bidi_control, "BidiControlCharacter",
     "表示順を変える制御文字（Trojan Source）。見えている順と読まれる順が違います。", "warning"},
};

// A path as a URI reference: relative paths stay relative, absolute ones become
// file URIs; every byte outside the unreserved set is percent-encoded.
std::string uri_of(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

void append_location(std::string& t, const std::string& path)
{
    t.append("{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
    append_json_string(t, uri_of(path));
    t.append("}");
}

class SarifFormatter : public Formatter {
public:
    void begin(OutputSink& out) override
    {
        std::string& t = out.text();
        t.append("{\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json\","
                 "\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"mirutona-check\",\"version\":");
        append_json_string(t, version);
        t.append(",\"informationUri\":\"https://mirutona.example/\",\"rules\":[");
        for (std::size_t i = 0; i < std::size(rules); ++i) {
            const Rule& r = rules[i];
            t.append(i ? ",\n" : "\n").append("{\"id\":\"").append(kind_name(r.kind)).append("\",\"name\":\"").append(r.name);
            t.append("\",\"shortDescription\":{\"text\":");
            append_json_string(t, r.description);
            t.append("},\"defaultConfiguration\":{\"level\":\"").append(r.level).append("\"}}");
        }
        t.append("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[");
    }

    void file(OutputSink&, const std::string&, const SourceSummary&) override {}

    void problem(OutputSink& out, const std::string& path, const Diagnostic& d) override
    {
        std::string& t = out.text();
        t.append(first_ ? "\n" : ",\n");
        first_ = false;
        const auto index = static_cast<std::int64_t>(d.kind);
        t.append("{\"ruleId\":\"").append(kind_name(d.kind)).append("\",\"ruleIndex\":");
        append_decimal(t, index);
        t.append(",\"level\":\"").append(rules[index].level).append("\",\"message\":{\"text\":");
        append_json_string(t, diagnostic_text(d));
        t.append("},\"locations\":[");
        append_location(t, path);
        t.append(",\"region\":{\"startLine\":");
        append_decimal(t, d.line);
        t.append(",\"startColumn\":");
        append_decimal(t, d.character);
        t.append("}}}]}");
        out.flush_if_full();
    }

    void unreadable(OutputSink&, const std::string& path, const std::string& reason) override
    {
        unreadable_.push_back({path, reason});
    }

    void end(OutputSink& out) override
    {
        std::string& t = out.text();
        t.append("],\"invocations\":[{\"executionSuccessful\":").append(unreadable_.empty() ? "true" : "false");
        t.append(",\"toolExecutionNotifications\":[");
        for (std::size_t i = 0; i < unreadable_.size(); ++i) {
            t.append(i ? ",\n" : "\n").append("{\"level\":\"error\",\"message\":{\"text\":");
            append_json_string(t, unreadable_[i].second);
            t.append("},\"locations\":[");
            append_location(t, unreadable_[i].first);
            t.append("}}]}");
        }
        t.append("]}]}]}\n");
    }

private:
    bool first_ = true;
    std::vector<std::pair<std::string, std::string>> unreadable_;
};

} // namespace

std::unique_ptr<Formatter> make_sarif_formatter() { return std::make_unique<SarifFormatter>(); }

} // namespace mirutona
