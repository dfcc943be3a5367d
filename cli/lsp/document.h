// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirutona::lsp {

// How a position's character counts the characters before it on its line.
enum class PositionEncoding { utf8, utf16, utf32 };

const char* encoding_name(PositionEncoding e); // "utf-8", "utf-16", "utf-32"

struct Position {
    std::int64_t line = 0;      // from 0
    std::int64_t character = 0; // from 0, in units of the encoding
};

// Units of the encoding that the UTF-8 text s takes.
std::int64_t units_of(std::string_view s, PositionEncoding e);

// An open document's text (UTF-8, as the protocol carries it) and where its
// lines start. CR LF, a lone CR and a lone LF each end a line, as the
// protocol and the checker both count them.
class Document {
public:
    explicit Document(std::string text = {});

    const std::string& text() const { return text_; }
    std::size_t line_count() const { return starts_.size(); }
    std::size_t line_start(std::size_t line) const { return starts_[line]; }
    std::size_t line_end(std::size_t line) const; // before its line break
    std::string_view line(std::size_t line) const;

    // The byte offset of a position. A position outside the document is
    // brought back into it, as the protocol asks: a line past the last is
    // the end of the text, a character past its line's end is that end, one
    // inside a character is that character's start.
    std::size_t offset_of(Position p, PositionEncoding e) const;
    // The position of a byte offset in the text (at most its size).
    Position position_of(std::size_t offset, PositionEncoding e) const;
    // The position of a byte offset on a line.
    Position position_at(std::size_t line, std::size_t byte_in_line, PositionEncoding e) const;

    void set_text(std::string text);
    void replace(std::size_t from, std::size_t to, std::string_view with);

private:
    void index_lines();

    std::string text_;
    std::vector<std::size_t> starts_;
};

} // namespace mirutona::lsp
