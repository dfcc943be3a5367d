#include "report.h"

#include <algorithm>

namespace mirutona {

std::string unmatched_close_text(std::int64_t line) { return std::to_string(line) + "行目の}に対応する{がありません"; }

std::string unclosed_text(std::int64_t line, char brace) { return std::to_string(line) + "行目の" + brace + "が閉じられていません"; }

std::string hint_text(const BraceHint& hint)
{
    const char* where = hint.spot == HintSpot::line_start ? "行目の前に" : hint.spot == HintSpot::line_end ? "行目の終わりに" : "行目に";
    return std::to_string(hint.line) + where + hint.brace + "が抜けているようです（インデントから見た推測）";
}

std::vector<ReportEntry> report(const Balance& balance)
{
    std::vector<ReportEntry> out;
    if (balance.stop_line != 0) out.push_back({balance.stop_line, unmatched_close_text(balance.stop_line)});
    for (const Unmatched& u : balance.unmatched) out.push_back({u.line, unclosed_text(u.line, u.brace)});
    if (out.empty()) out.push_back({0, balanced_text});
    return out;
}

std::vector<int> problem_lines(const Balance& balance)
{
    std::vector<int> lines;
    lines.reserve(balance.unmatched.size() + 1);
    if (balance.stop_line != 0) lines.push_back(balance.stop_line);
    for (const Unmatched& u : balance.unmatched) lines.push_back(u.line);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace mirutona
