#include "report.h"

#include <algorithm>

namespace mirutona {

std::vector<ReportEntry> report(const Balance& balance)
{
    std::vector<ReportEntry> out;
    if (balance.stop_line != 0) {
        out.push_back({balance.stop_line, std::to_string(balance.stop_line) + "行目の}に対応する{がありません"});
    }
    for (const Unmatched& u : balance.unmatched) {
        out.push_back({u.line, std::to_string(u.line) + "行目の" + u.brace + "が閉じられていません"});
    }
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
