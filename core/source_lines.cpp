#include "source_lines.h"

#include <algorithm>

#include "line_split.h"

namespace mirutona {

SourceLines::SourceLines(std::string text)
    : text_(std::move(text))
{
    LineCursor cursor(text_);
    std::string_view line;
    while (cursor.next(line)) spans_.push_back({static_cast<std::size_t>(line.data() - text_.data()), line.size()});
}

SourceLines::SourceLines(std::initializer_list<std::string_view> lines)
{
    for (const std::string_view line : lines) push_back(line);
}

SourceLines::SourceLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) push_back(line);
}

void SourceLines::set(std::size_t i, std::string_view line)
{
    spans_[i] = {text_.size(), line.size()};
    text_.append(line);
}

void SourceLines::push_back(std::string_view line)
{
    spans_.push_back({text_.size(), line.size()});
    text_.append(line);
}

std::vector<std::string> SourceLines::strings() const { return {begin(), end()}; }

bool SourceLines::operator==(const SourceLines& other) const
{
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace mirutona
