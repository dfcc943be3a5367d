// SPDX-License-Identifier: MIT
#include "shown_text.h"

#include "core/text/bidi.h"
#include "core/text/char_width.h"
#include "core/text/fullwidth.h"

namespace mirutona {

namespace {

const char* other_name(char32_t c)
{
    switch (c) {
    case 0x2028: return "LINE SEPARATOR";
    case 0x2029: return "PARAGRAPH SEPARATOR";
    case 0xFEFF: return "ZERO WIDTH NO-BREAK SPACE";
    case 0x0085: return "NEXT LINE (NEL)";
    case 0x000B: return "LINE TABULATION (VT)";
    case 0x000C: return "FORM FEED (FF)";
    default: return "CONTROL";
    }
}

// The code points of a UTF-16 text, each with the length it takes there.
template <class F>
void for_each_char(const QString& line, F&& f)
{
    for (qsizetype i = 0; i < line.size();) {
        const char16_t u = line[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < line.size() && QChar::isLowSurrogate(line[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(u, line[i + 1].unicode()), i, qsizetype{2});
            i += 2;
        } else {
            f(char32_t{u}, i, qsizetype{1});
            ++i;
        }
    }
}

bool is_indent(char32_t c) { return c == U' ' || c == U'\t' || c == ideographic_space; }

} // namespace

bool is_marked(char32_t c)
{
    if (c == U'\t') return false;
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || is_bidi_control(c)
           || is_fullwidth_brace(c);
}

bool is_marked(char32_t c, bool in_indent) { return is_marked(c) || (in_indent && c == ideographic_space); }

std::size_t indent_end(std::string_view utf8)
{
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (utf8[at] == ' ' || utf8[at] == '\t') ++at;
        else if (utf8.substr(at, 3) == "\xE3\x80\x80") at += 3;
        else break;
    }
    return at;
}

QString mark_text(char32_t c) { return QLatin1Char('<') + QString::fromStdString(code_point_name(c)) + QLatin1Char('>'); }

QList<ShownPiece> shown_pieces(const QString& line, std::int64_t column)
{
    QList<ShownPiece> out;
    qsizetype plain_start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > plain_start) out.append({line.mid(plain_start, end - plain_start), ShownPiece::Kind::text});
    };
    bool in_indent = true;
    for_each_char(line, [&](char32_t c, qsizetype at, qsizetype len) {
        in_indent = in_indent && is_indent(c);
        if (c == U'\t') {
            flush(at);
            out.append({QString(tab_spaces(column), QLatin1Char(' ')), ShownPiece::Kind::tab});
            plain_start = at + len;
        } else if (is_marked(c, in_indent)) {
            flush(at);
            out.append({mark_text(c), ShownPiece::Kind::mark});
            plain_start = at + len;
        }
        column = next_column(column, c);
    });
    flush(line.size());
    if (out.isEmpty()) out.append({QString(), ShownPiece::Kind::text});
    return out;
}

bool shown_as_is(const QString& line)
{
    bool as_is = true;
    bool in_indent = true;
    for_each_char(line, [&](char32_t c, qsizetype, qsizetype) {
        in_indent = in_indent && is_indent(c);
        as_is = as_is && c != U'\t' && !is_marked(c, in_indent);
    });
    return as_is;
}

QString marks_tool_tip(const QString& line)
{
    QString bidi;
    QString fullwidth;
    QString other;
    QList<char32_t> seen;
    bool in_indent = true;
    for_each_char(line, [&](char32_t c, qsizetype, qsizetype) {
        in_indent = in_indent && is_indent(c);
        if (!is_marked(c, in_indent) || seen.contains(c)) return;
        seen.append(c);
        const bool wide = is_fullwidth_brace(c) || c == ideographic_space;
        QString& names = is_bidi_control(c) ? bidi : wide ? fullwidth : other;
        if (!names.isEmpty()) names += QStringLiteral("、");
        names += QString::fromStdString(code_point_name(c)) + QLatin1Char(' ')
                 + QString::fromLatin1(is_bidi_control(c) ? bidi_control_name(c) : wide ? fullwidth_name(c) : other_name(c));
    });
    QString tip;
    const auto add = [&tip](const QString& group, const QString& names) {
        if (names.isEmpty()) return;
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + group + names;
    };
    add(QStringLiteral("表示順を変える制御文字: "), bidi);
    add(QStringLiteral("半角に見える全角文字: "), fullwidth);
    add(QStringLiteral("見えない文字: "), other);
    return tip;
}

} // namespace mirutona
