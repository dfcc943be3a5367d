// SPDX-License-Identifier: MIT
#include "code_actions.h"

#include "cli/formatter.h"
#include "cli/json_text.h"
#include "core/decimal.h"

namespace mirutona::lsp {

namespace {

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string title_of(const NoteFix& fix)
{
    std::string t;
    append_decimal(t, fix.line);
    const std::string_view insert = trimmed(fix.insert);
    const std::string_view remove = trimmed(fix.remove);
    if (remove.empty() && !insert.empty()) return t.append("行目に").append(insert).append("を補う");
    if (insert.empty() && !remove.empty()) return t.append("行目の").append(remove).append("を消す");
    return t.append("行目を直す");
}

bool touches(const Range& range, const Range& place)
{
    return place.start.line >= range.start.line && place.start.line <= range.end.line;
}

} // namespace

namespace {

// Where a checker's position (line and byte from 1, bytes of the line as
// UTF-8) is in the text; npos past the text's end.
std::size_t offset_of(std::string_view text, const TextPosition& at)
{
    std::size_t from = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (std::int64_t line = 1; line < at.line; ++line) {
        const std::size_t b = text.find_first_of("\r\n", from);
        if (b == std::string_view::npos) return std::string_view::npos;
        from = b + (text[b] == '\r' && b + 1 < text.size() && text[b + 1] == '\n' ? 2 : 1);
    }
    const std::size_t in_line = at.byte > 0 ? static_cast<std::size_t>(at.byte - 1) : 0;
    return from + in_line <= text.size() ? from + in_line : std::string_view::npos;
}

} // namespace

std::optional<NoteFix> checker_fix(const Diagnostic& note, std::string_view text, const ScanRules&)
{
    if (!note.fix) return std::nullopt;
    const BraceFix& fix = *note.fix;
    const std::size_t from = offset_of(text, fix.start);
    const std::size_t to = offset_of(text, fix.end);
    if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
    return NoteFix{fix.start.line, fix.start.byte, std::string(text.substr(from, to - from)), fix.insert};
}

std::string code_actions_json(const CheckedText& checked, const Document& doc, const std::string& uri, PositionEncoding e,
                              const ScanRules& rules, const FixFinder& find_fix, const Range& range,
                              const std::vector<ListedDiagnostic>& listed)
{
    std::string out = "[";
    if (checked.trouble || !find_fix) return out + "]";
    ProblemPlaces places(doc, e, checked.bom);
    bool first = true;
    for (const Diagnostic& d : checked.problems) {
        if (severity_name(d.kind) != std::string_view("note")) continue;
        const Range place = places.range_of(d);
        bool wanted = touches(range, place);
        for (const ListedDiagnostic& l : listed) wanted |= l.code == kind_name(d.kind) && l.range.start.line == place.start.line;
        if (!wanted) continue;
        const auto fix = find_fix(d, doc.text(), rules);
        if (!fix || fix->line < 1 || static_cast<std::uint64_t>(fix->line) > doc.line_count()) continue;
        const std::size_t line = static_cast<std::size_t>(fix->line - 1);
        const std::size_t in_line = places.byte_in_line(fix->line, fix->byte);
        if (in_line > doc.line(line).size()) continue;
        const std::size_t from = doc.line_start(line) + in_line;
        if (doc.text().compare(from, fix->remove.size(), fix->remove) != 0) continue;
        const Range edit{doc.position_of(from, e), doc.position_of(from + fix->remove.size(), e)};
        if (!first) out += ',';
        first = false;
        out.append("{\"title\":");
        append_json_string(out, title_of(*fix));
        out.append(",\"kind\":\"quickfix\",\"isPreferred\":true,\"diagnostics\":[{\"range\":");
        append_range(out, place);
        out.append(",\"severity\":3,\"source\":\"mirutona\",\"code\":\"").append(kind_name(d.kind)).append("\",\"message\":");
        append_json_string(out, diagnostic_text(d));
        out.append("}],\"edit\":{\"changes\":{");
        append_json_string(out, uri);
        out.append(":[{\"range\":");
        append_range(out, edit);
        out.append(",\"newText\":");
        append_json_string(out, fix->insert);
        out.append("}]}}}");
    }
    return out + "]";
}

} // namespace mirutona::lsp
