// SPDX-License-Identifier: MIT
#include "core/text/source_lines.h"

#include <algorithm>
#include <cstring>

#include "core/big_buffer.h"
#include "core/text/line_cursor.h"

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
    // A line no longer than before is written over its old place; a longer one goes to the end.
    Span& span = spans_[i];
    if (line.size() <= span.length) {
        std::memmove(text_.data() + span.offset, line.data(), line.size()); // line may be a part of this text
        span.length = line.size();
        return;
    }
    if (text_.size() + line.size() > text_.capacity()) {
        const std::string own(line); // growing moves the text line may be a part of
        reserve_big(text_, 2 * (text_.size() + own.size()));
        span = {text_.size(), own.size()};
        text_.append(own);
        return;
    }
    span = {text_.size(), line.size()};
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
