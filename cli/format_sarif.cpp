// SPDX-License-Identifier: MIT
// SARIF 2.1.0 for code scanning: one run of mirutona-check with one rule per
// kind of problem, each problem a result at its line and column (columns in
// Unicode code points, as the run declares); files that could not be read are
// notifications of the invocation. A note that knows how to put its brace
// back carries the change as the result's fix. Paths become URI references without "./"
// or ".." where the path allows, the same for every run. At most 25,000
// results go into the run, as many as GitHub's code scanning takes; how many
// more there were is a notification.
#include <algorithm>
#include <vector>

#include "core/decimal.h"
#include "core/version.h"
#include "formatter.h"
#include "json_text.h"

namespace mirutona {

namespace {

constexpr std::size_t most_results = 25000;

struct Rule {
    Diagnostic::Kind kind;
    const char* name;
    const char* short_text;
    const char* full_text;
    const char* help_text;
    const char* help_markdown;
    const char* level;
};

const Rule rules[] = {
    {Diagnostic::Kind::unmatched_close, "UnmatchedClosingBrace", "対応する{がない}",
     "開いている{がないところに}があります。チェックはこの}で止まり、これより後の中かっこは数えられていません。",
     "この}を消すか、対応する{を正しい場所に足してください。{と}は、//と/* */のコメントの外にあるものだけを数えます。",
     "この `}` を消すか、対応する `{` を正しい場所に足してください。`{` と `}` は、`//` と `/* */` のコメントの外にあるものだけを数えます。",
     "error"},
    {Diagnostic::Kind::unclosed, "UnclosedBrace", "閉じられていない{",
     "この{に対応する}が、ファイルの終わりまでにありません（または、チェックが止まるまでにありませんでした）。",
     "この{で始まるブロックの終わりに}を足すか、この{を消してください。コメントの外にある{と}だけを数えます。",
     "この `{` で始まるブロックの終わりに `}` を足すか、この `{` を消してください。コメントの外にある `{` と `}` だけを数えます。",
     "error"},
    {Diagnostic::Kind::bidi_control, "BidiControlCharacter", "表示順を変える制御文字（Trojan Source）",
     "この行には、文字の表示順を変える Unicode の制御文字があります。エディターで見えている順と、コンパイラーが読む順が違うことがあります。",
     "意図したものでなければ、この制御文字を消してください。U+202A～U+202E、U+2066～U+2069、U+200E、U+200F、U+061C が対象です。",
     "意図したものでなければ、この制御文字を消してください。対象は U+202A～U+202E、U+2066～U+2069、U+200E、U+200F、U+061C です"
     "（[Trojan Source](https://trojansource.codes/)）。",
     "warning"},
    {Diagnostic::Kind::lost_brace, "LostBrace", "抜けていそうな中かっこ",
     "{と}の数が合わないファイルで、行のインデントから見て、中かっこが抜けていそうな場所です。エラーの場所より、この場所を先に見てください。",
     "ここに中かっこを足すと、{と}の数が合い、インデントとも合います。インデントが整っていないファイルや、中かっこが2つ以上抜けているファイルには出しません。",
     "ここに中かっこを足すと、`{` と `}` の数が合い、インデントとも合います。インデントが整っていないファイルや、中かっこが2つ以上抜けているファイルには出しません。",
     "note"},
    {Diagnostic::Kind::fullwidth_brace, "FullwidthBrace", "全角の中かっこ",
     "コメントの外に全角の｛か｝があります。半角の{や}と見分けにくく、コンパイラーはこれを中かっことして読まず、エラーにします。中かっこの数にも入りません。",
     "半角の{か}に直してください。日本語入力をオンにしたまま打つと、全角になります。",
     "半角の `{` か `}` に直してください。日本語入力をオンにしたまま打つと、全角の `｛` `｝` になります。",
     "warning"},
    {Diagnostic::Kind::fullwidth_space, "FullwidthSpace", "インデントの全角スペース",
     "この行のインデントに全角スペース（U+3000）があります。半角スペースと見分けにくく、コメントの外ではコンパイラーがエラーにします。",
     "インデントの全角スペースを、半角スペースかタブに直してください。",
     "インデントの全角スペース（U+3000）を、半角スペースかタブに直してください。",
     "warning"},
    {Diagnostic::Kind::extra_brace, "ExtraBrace", "余分そうな}",
     "{と}の数が合わないファイルで、行のインデントから見て、1つ多すぎそうな}です。エラーの場所より、この場所を先に見てください。",
     "この}を消すと、{と}の数が合い、インデントとも合います。{が抜けたのか}が多いのかをインデントから決められないときは出しません。",
     "この `}` を消すと、`{` と `}` の数が合い、インデントとも合います。`{` が抜けたのか `}` が多いのかをインデントから決められないときは出しません。",
     "note"},
    {Diagnostic::Kind::conditional_braces, "ConditionalBraces", "#ifの枝ごとに違う中かっこの数",
     "#if／#ifdef／#elif／#else から #endif までの枝で{と}の数が違い、その違いで数が合わなくなっています。コンパイラは片方の枝しか見ないので、コンパイルは通ることがあります。",
     "中かっこを足したり消したりする場所はありません。それぞれの枝で{と}の数をそろえると（たとえば共通の{を#ifの外に出すと）、数が合います。",
     "中かっこを足したり消したりする場所はありません。それぞれの枝で `{` と `}` の数をそろえると（たとえば共通の `{` を `#if` の外に出すと）、数が合います。",
     "note"},
    {Diagnostic::Kind::brace_in_literal, "BraceInLiteral", "文字列の中の中かっこ",
     "文字列や文字定数の中の{や}も数えるルールで、その中かっこのせいで数が合わなくなっています。コンパイラはこれを中かっことして読みません。",
     "--ignore-literals を付けると、文字列や文字定数の中の中かっこは数えません。",
     "`--ignore-literals` を付けると、文字列や文字定数の中の中かっこは数えません。",
     "note"},
};

// The path with "." left out and ".." taken back where the path allows; the
// same path always gives the same text.
std::string normal_path(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t ups = 0; // ".." that reach above the start of a relative path
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            else if (!absolute) ++ups;
            continue;
        }
        parts.push_back(part);
    }
    for (std::size_t i = 0; i < ups; ++i) parts.insert(parts.begin(), "..");
    std::string out;
    for (const std::string& part : parts) {
        if (absolute || !out.empty()) out.push_back('/');
        out.append(part);
    }
    if (out.empty()) out.push_back(absolute ? '/' : '.');
    return out;
}

// A path as a URI reference: relative paths stay relative, absolute ones become
// file URIs; every byte outside the unreserved set is percent-encoded.
std::string uri_of(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string normal = normal_path(path);
    std::string out = normal[0] == '/' ? "file://" : "";
    for (const char ch : normal) {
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

void append_text(std::string& t, const char* key, const char* text)
{
    t.append(",\"").append(key).append("\":{\"text\":");
    append_json_string(t, text);
    t.append("}");
}

std::string fix_text(const BraceFix& fix)
{
    const bool open = fix.insert.find('{') != std::string::npos;
    const bool close = fix.insert.find('}') != std::string::npos;
    if (open) return "{を足す";
    if (close) return "}を足す";
    return "}を消す";
}

class SarifFormatter : public Formatter {
public:
    void begin(OutputSink& out) override
    {
        std::string& t = out.text();
        t.append("{\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json\","
                 "\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"mirutona-check\",\"version\":");
        append_json_string(t, version);
        t.append(",\"rules\":[");
        for (std::size_t i = 0; i < std::size(rules); ++i) {
            const Rule& r = rules[i];
            t.append(i ? ",\n" : "\n").append("{\"id\":\"").append(kind_name(r.kind)).append("\",\"name\":\"").append(r.name).append("\"");
            append_text(t, "shortDescription", r.short_text);
            append_text(t, "fullDescription", r.full_text);
            t.append(",\"help\":{\"text\":");
            append_json_string(t, r.help_text);
            t.append(",\"markdown\":");
            append_json_string(t, r.help_markdown);
            t.append("},\"defaultConfiguration\":{\"level\":\"").append(r.level).append("\"}}");
        }
        t.append("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[");
    }

    void file(OutputSink&, const std::string&, const SourceSummary&) override {}

    void problem(OutputSink& out, const std::string& path, const Diagnostic& d) override
    {
        if (results_ == most_results) {
            ++left_out_;
            return;
        }
        ++results_;
        std::string& t = out.text();
        t.append(results_ == 1 ? "\n" : ",\n");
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
        t.append("}}}]");
        if (d.fix) {
            // One change of one file: the region it replaces, empty for an insertion.
            t.append(",\"fixes\":[{\"description\":{\"text\":");
            append_json_string(t, fix_text(*d.fix));
            t.append("},\"artifactChanges\":[{\"artifactLocation\":{\"uri\":");
            append_json_string(t, uri_of(path));
            t.append("},\"replacements\":[{\"deletedRegion\":{\"startLine\":");
            append_decimal(t, d.fix->start.line);
            t.append(",\"startColumn\":");
            append_decimal(t, d.fix->start.character);
            t.append(",\"endLine\":");
            append_decimal(t, d.fix->end.line);
            t.append(",\"endColumn\":");
            append_decimal(t, d.fix->end.character);
            t.append("}");
            if (!d.fix->insert.empty()) {
                t.append(",\"insertedContent\":{\"text\":");
                append_json_string(t, d.fix->insert);
                t.append("}");
            }
            t.append("}]}]}]");
        }
        t.append("}");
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
        bool first = true;
        for (const auto& [path, reason] : unreadable_) {
            t.append(first ? "\n" : ",\n").append("{\"level\":\"error\",\"message\":{\"text\":");
            first = false;
            append_json_string(t, reason);
            t.append("},\"locations\":[");
            append_location(t, path);
            t.append("}}]}");
        }
        if (left_out_ > 0) {
            t.append(first ? "\n" : ",\n").append("{\"level\":\"warning\",\"message\":{\"text\":");
            append_json_string(t, "結果が" + std::to_string(most_results) + "件を超えたため、残りの" + std::to_string(left_out_)
                                      + "件を省きました（GitHub のコードスキャンが1回の実行で受け取るのは"
                                      + std::to_string(most_results) + "件までです）");
            t.append("}}");
        }
        t.append("]}]}]}\n");
    }

private:
    std::size_t results_ = 0;
    std::size_t left_out_ = 0;
    std::vector<std::pair<std::string, std::string>> unreadable_;
};

} // namespace

std::unique_ptr<Formatter> make_sarif_formatter() { return std::make_unique<SarifFormatter>(); }

} // namespace mirutona
