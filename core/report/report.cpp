// SPDX-License-Identifier: MIT
#include "core/report/report.h"

#include <algorithm>

namespace mirutona {

std::string unmatched_close_text(std::int64_t line) { return std::to_string(line) + "行目の}に対応する{がありません"; }

std::string unclosed_text(std::int64_t line, char brace) { return std::to_string(line) + "行目の" + brace + "が閉じられていません"; }

std::string hint_text(const BraceHint& hint)
{
    if (hint.spot == HintSpot::fullwidth) {
        const char* wide = hint.brace == '{' ? "｛" : "｝";
        return std::to_string(hint.line) + "行目の" + wide + "は全角です。半角の" + hint.brace + "なら数が合います";
    }
    const std::string line = std::to_string(hint.line);
    switch (hint.kind) {
    case HintKind::extra:
        return line + "行目の" + hint.brace + "は余分のようです（インデントから見た推測）";
    case HintKind::conditional:
        return line + "行目から" + std::to_string(hint.last_line) + "行目の#if/#elseの枝で{}の数が違います（コンパイラには片方しか見えません）";
    case HintKind::literal:
        return line + "行目の文字列の中の" + hint.brace + "が数に入っています";
    case HintKind::lost:
        break;
    }
    const char* where = hint.spot == HintSpot::line_start ? "行目の前に" : hint.spot == HintSpot::line_end ? "行目の終わりに" : "行目に";
    return std::to_string(hint.line) + where + hint.brace + "が抜けているようです（インデントから見た推測）";
}

std::size_t report_size(const Balance& balance)
{
    const std::size_t n = (balance.stop_line != 0 ? 1 : 0) + balance.unmatched.size();
    return n == 0 ? 1 : n;
}

ReportEntry report_entry(const Balance& balance, std::size_t i)
{
    if (balance.balanced()) return {0, balanced_text};
    if (balance.stop_line != 0) {
        if (i == 0) return {balance.stop_line, unmatched_close_text(balance.stop_line)};
        --i;
    }
    const Unmatched& u = balance.unmatched[i];
    return {u.line, unclosed_text(u.line, u.brace)};
}

std::vector<ReportEntry> report(const Balance& balance)
{
    std::vector<ReportEntry> out;
    const std::size_t n = report_size(balance);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(report_entry(balance, i));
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
