#include "line_split.h"

#include <algorithm>

#include "limits.h"
#include "utf8.h"

namespace mirutona {

namespace {

std::size_t find_break(std::string_view s, std::size_t from)
{
    const auto it = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                                 [](char c) { return c == '\n' || c == '\r'; });
    return static_cast<std::size_t>(it - s.begin());
}

} // namespace

bool LineCursor::next(std::string_view& line)
{
    if (pos_ >= text_.size()) return false;
    const std::size_t end = find_break(text_, pos_);
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (end < text_.size()) {
        ++pos_;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    return true;
}

std::size_t count_lines(std::string_view s)
{
    if (s.empty()) return 0;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            ++breaks;
        } else if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) {
            ++breaks;
        }
    }
    const char last = s.back();
    return breaks + ((last == '\n' || last == '\r') ? 0 : 1);
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    lines.reserve(count_lines(text));
    LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) lines.emplace_back(line);
    return lines;
}

Result<std::vector<std::string>, ClipError> split_clipboard(std::string_view utf8)
{
    if (count_chars(utf8) > static_cast<std::size_t>(max_clip_chars)) return fail(ClipError::too_long);
    return split_lines(utf8);
}

} // namespace mirutona
