// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QList>
#include <QString>

namespace mirutona {

// How the window shows a line, wherever it shows one (the grid, the edit
// box): characters that would hide or move text become visible marks such as
// "<U+202E>" in their logical place, and a tab reaches the next stop of eight
// columns, the unit of the checker's columns. Only the display changes.

// Bidi controls (the means of "Trojan Source"), line and paragraph
// separators, the other control characters but the tab, the zero width
// no-break space, and the full-width braces ｛ and ｝.
bool is_marked(char32_t c);
// The same, and the ideographic space U+3000 where it stands in a line's
// indentation (its leading spaces, tabs and ideographic spaces): there it
// looks like the spaces a compiler wants, elsewhere it is ordinary Japanese text.
bool is_marked(char32_t c, bool in_indent);

// Where a line's indentation ends: its byte length in UTF-8.
std::size_t indent_end(std::string_view utf8);

// "<U+202E>".
QString mark_text(char32_t c);

// The spaces a tab at `column` (1-based, as the checker counts) takes.
inline int tab_spaces(std::int64_t column) { return 8 - static_cast<int>((column - 1) % 8); }

// A piece of a line as it is shown: its own text, a tab's spaces, or a mark.
struct ShownPiece {
    enum class Kind { text, tab, mark };
    QString text;
    Kind kind = Kind::text;
    bool mark() const { return kind == Kind::mark; }
};

// The line as pieces, left to right in logical order; `column` is where its
// first character stands.
QList<ShownPiece> shown_pieces(const QString& line, std::int64_t column = 1);

// Whether the line shows as it is, without marks or tabs.
bool shown_as_is(const QString& line);

// Names the line's marked characters, e.g. "表示順を変える制御文字: U+202E
// RIGHT-TO-LEFT OVERRIDE (RLO)" or "半角に見える全角文字: U+FF5D FULLWIDTH
// RIGHT CURLY BRACKET"; empty when it has none.
QString marks_tool_tip(const QString& line);

} // namespace mirutona
