// SPDX-License-Identifier: MIT
#include "document.h"

#include <algorithm>
#include <cstring>

namespace mirutona::lsp {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the UTF-8 character that starts with c.
std::size_t char_length(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

} // namespace

const char* encoding_name(PositionEncoding e)
{
    switch (e) {
    case PositionEncoding::utf8:
        return "utf-8";
    case PositionEncoding::utf32:
        return "utf-32";
    case PositionEncoding::utf16:
        break;
    }
    return "utf-16";
}

std::int64_t units_of(std::string_view s, PositionEncoding e)
{
    if (e == PositionEncoding::utf8) return static_cast<std::int64_t>(s.size());
    std::int64_t n = 0;
    for (const char c : s) {
        if (is_continuation(c)) continue;
        n += e == PositionEncoding::utf16 && static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
    }
    return n;
}

Document::Document(std::string text) : text_(std::move(text)) { index_lines(); }

void Document::index_lines()
{
    starts_.assign(1, 0);
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* p = begin; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const void* cr = std::memchr(p, '\r', static_cast<std::size_t>((lf ? static_cast<const char*>(lf) : end) - p));
        const char* brk = static_cast<const char*>(cr ? cr : lf);
        if (!brk) break;
        p = brk + 1;
        if (*brk == '\r' && p < end && *p == '\n') ++p;
        starts_.push_back(static_cast<std::size_t>(p - begin));
    }
}

std::size_t Document::line_end(std::size_t line) const
{
    if (line + 1 == starts_.size()) return text_.size();
    std::size_t end = starts_[line + 1] - 1;
    if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

std::string_view Document::line(std::size_t line) const
{
    return std::string_view(text_).substr(starts_[line], line_end(line) - starts_[line]);
}

std::size_t Document::offset_of(Position p, PositionEncoding e) const
{
    if (p.line < 0) return 0;
    if (static_cast<std::uint64_t>(p.line) >= starts_.size()) return text_.size();
    const std::string_view l = line(static_cast<std::size_t>(p.line));
    const std::size_t start = starts_[static_cast<std::size_t>(p.line)];
    if (p.character <= 0) return start;
    if (e == PositionEncoding::utf8) {
        std::size_t at = std::min<std::size_t>(static_cast<std::uint64_t>(p.character), l.size());
        while (at > 0 && at < l.size() && is_continuation(l[at])) --at;
        return start + at;
    }
    std::int64_t units = 0;
    std::size_t at = 0;
    while (at < l.size()) {
        const std::size_t n = char_length(l[at]);
        const std::int64_t u = e == PositionEncoding::utf16 && n == 4 ? 2 : 1;
        if (units + u > p.character) break;
        units += u;
        at += n;
    }
    return start + std::min(at, l.size());
}

Position Document::position_at(std::size_t line, std::size_t byte_in_line, PositionEncoding e) const
{
    const std::string_view l = this->line(line);
    return {static_cast<std::int64_t>(line), units_of(l.substr(0, std::min(byte_in_line, l.size())), e)};
}

Position Document::position_of(std::size_t offset, PositionEncoding e) const
{
    offset = std::min(offset, text_.size());
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return position_at(line, offset - starts_[line], e);
}

void Document::set_text(std::string text)
{
    text_ = std::move(text);
    index_lines();
}

void Document::replace(std::size_t from, std::size_t to, std::string_view with)
{
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    text_.replace(from, to - from, with);
    index_lines();
}

} // namespace mirutona::lsp
