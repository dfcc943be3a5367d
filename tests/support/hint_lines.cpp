// SPDX-License-Identifier: MIT
#include "support/hint_lines.h"

#include <algorithm>

namespace mirutona::test {

std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

ReadHintLines read_lines(const std::vector<std::string>& lines)
{
    return [&lines](const HintLineVisitor& visit) {
        for (const std::string& line : lines)
            if (!visit(line)) break;
        return true;
    };
}

} // namespace mirutona::test
