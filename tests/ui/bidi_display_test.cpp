// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "colours.h"
#include "line_box.h"
#include "shown_text.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QString pieces_text(const QString& line, std::int64_t column = 1)
{
    QString shown;
    for (const ShownPiece& p : shown_pieces(line, column)) shown += p.mark() ? QStringLiteral("[") + p.text + QStringLiteral("]") : p.text;
    return shown;
}

// Every character that hides or moves text shows as a mark in its place; a
// tab reaches the next stop of eight columns (wide characters count 2).
TEST(BidiDisplay, ControlsBecomeVisibleMarksInTheirPlace)
{
    const struct {
        QString line;
        std::int64_t column;
        QString shown;
    } rows[] = {
        {QStringLiteral("/*\u202E } \u2066if\u2069 */"), 1, QStringLiteral("/*[<U+202E>] } [<U+2066>]if[<U+2069>] */")},
        {QStringLiteral("int ok = 1;\u2028}"), 1, QStringLiteral("int ok = 1;[<U+2028>]}")},
        {QStringLiteral("a\u2029b\u0085c\u000Bd\u0000e\u007Ff\uFEFF"), 1, QStringLiteral("a[<U+2029>]b[<U+0085>]c[<U+000B>]d[<U+0000>]e[<U+007F>]f[<U+FEFF>]")},
        {QStringLiteral("\u202E"), 1, QStringLiteral("[<U+202E>]")},
        {QStringLiteral("\tx\ty"), 1, QStringLiteral("        x       y")},
        {QStringLiteral("ボ\t{"), 1, QStringLiteral("ボ      {")},
        {QStringLiteral("\t}"), 5, QStringLiteral("    }")},
        {QStringLiteral("ボ{} ö 😀"), 1, QStringLiteral("ボ{} ö 😀")},
    };
    for (const auto& r : rows) EXPECT_EQ(pieces_text(r.line, r.column), r.shown) << r.line.toStdString();
    for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u2067', u'\u2068', u'\u200E', u'\u200F', u'\u061C'}) {
        EXPECT_TRUE(is_marked(c));
        EXPECT_FALSE(shown_as_is(QString(QChar(c))));
    }
    EXPECT_TRUE(shown_as_is(QStringLiteral("ボ{} ö 😀")));
    EXPECT_EQ(marks_tool_tip(QStringLiteral("\u202Ex\u2028")),
              QStringLiteral("表示順を変える制御文字: U+202E RIGHT-TO-LEFT OVERRIDE (RLO)\n見えない文字: U+2028 LINE SEPARATOR"));
}

// The full-width look-alikes of "{", "}" and an indentation's spaces are
// marked like the controls: the braces anywhere, the ideographic space only
// in a line's indentation (elsewhere it is ordinary Japanese text).
TEST(FullwidthDisplay, LookAlikesAreMarkedAndNamed)
{
    const struct {
        QString line;
        QString shown;
    } rows[] = {
        {QStringLiteral("\u3000\u3000\uFF5D"), QStringLiteral("[<U+3000>][<U+3000>][<U+FF5D>]")},
        {QStringLiteral(" \t\u3000x\u3000y"), QStringLiteral("        [<U+3000>]x\u3000y")},
        {QStringLiteral("// \uFF5B\u3000\uFF5D"), QStringLiteral("// [<U+FF5B>]\u3000[<U+FF5D>]")},
        {QStringLiteral("日本語\u3000です"), QStringLiteral("日本語\u3000です")},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(pieces_text(r.line), r.shown) << r.line.toStdString();
        EXPECT_EQ(shown_as_is(r.line), r.line == r.shown) << r.line.toStdString();
    }
    EXPECT_EQ(indent_end(" \t\xE3\x80\x80x\xE3\x80\x80"), 5u);
    EXPECT_EQ(marks_tool_tip(QStringLiteral("\u3000\uFF5D\u202E\u3000\uFF5B")),
              QStringLiteral("表示順を変える制御文字: U+202E RIGHT-TO-LEFT OVERRIDE (RLO)\n"
                             "半角に見える全角文字: U+3000 IDEOGRAPHIC SPACE、U+FF5D FULLWIDTH RIGHT CURLY BRACKET、"
                             "U+FF5B FULLWIDTH LEFT CURLY BRACKET"));
    EXPECT_EQ(marks_tool_tip(QStringLiteral("a\u3000b")), QString());

    // The Shift_JIS file of a beginner whose input method was left on: the
    // grid cell and the edit box show the marks, and the caret follows them.
    test::WindowDriver w;
    w.load_file(QString::fromStdString(test::fixture("fullwidth_sjis.c")));
    const QString line8 = QStringLiteral("\u3000\u3000\u3000\u3000\uFF5D");
    ASSERT_EQ(w.cell(8, 2), line8);
    FlexGrid& g = w.grid();
    const QRect cell = g.visualRect(g.cell_index(8, 2));
    QHelpEvent help(QEvent::ToolTip, cell.center(), g.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(g.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("半角に見える全角文字: U+3000 IDEOGRAPHIC SPACE、U+FF5D FULLWIDTH RIGHT CURLY BRACKET"));
    const QImage grid = g.viewport()->grab().toImage();
    int marked = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) marked += grid.pixelColor(x, cell.center().y()) == QColor(mark_back_colour);
    EXPECT_GT(marked, 20);

    w.double_click(8, 2);
    LineBox& box = *w.form().Text4;
    box.resize(2000, box.height());
    EXPECT_EQ(box.text(), line8);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Right);
    const QFontMetricsF fm(box.display_font());
    EXPECT_NEAR(box.cursor_rect().x() - box.rect_of(0).x(), fm.horizontalAdvance(QStringLiteral("<U+3000>")), 2);
    const QImage shown = box.grab().toImage();
    marked = 0;
    for (int x = 0; x < shown.width(); ++x) marked += shown.pixelColor(x, shown.height() / 2) == QColor(mark_back_colour);
    EXPECT_GT(marked, 50); // five marks
    // Past the indentation an ideographic space is text.
    box.setText(QStringLiteral("x\u3000y"));
    EXPECT_NEAR(box.rect_of(4).x() - box.rect_of(0).x(), fm.horizontalAdvance(QStringLiteral("x\u3000")), 2);
}

// The edit box shows the line as the grid does, and its caret stands where
// typing lands: after "/*" and the mark of U+202E, the next character typed
// goes after the U+202E.
TEST(BidiDisplay, TheEditBoxShowsMarksAndItsCaretFollowsThem)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("int main(){ /*\u202E } \u2066if (admin)\u2069 \u2066 begin admins only */\n\tx;\n"));
    w.double_click(1, 2);
    LineBox& box = *w.form().Text4;
    box.resize(2000, box.height());
    QTest::keyClick(&box, Qt::Key_Home);
    for (int i = 0; i < 15; ++i) QTest::keyClick(&box, Qt::Key_Right); // past "int main(){ /*" and U+202E
    const QFontMetricsF fm(box.display_font());
    const qreal expected = fm.horizontalAdvance(QStringLiteral("int main(){ /*")) + fm.horizontalAdvance(QStringLiteral("<U+202E>"));
    EXPECT_NEAR(box.cursor_rect().x() - box.rect_of(0).x(), expected, 2);
    QTest::keyClick(&box, Qt::Key_X);
    EXPECT_TRUE(box.text().startsWith(QStringLiteral("int main(){ /*\u202Ex }"))) << box.text().toStdString();

    const QImage shown = box.grab().toImage();
    int marked = 0;
    for (int x = 0; x < shown.width(); ++x) marked += shown.pixelColor(x, shown.height() / 2) == QColor(mark_back_colour);
    EXPECT_GT(marked, 40); // four marks

    // A tab reaches column 9: "x" stands where eight spaces end.
    w.form().Text4->setText(QStringLiteral("\tx"));
    EXPECT_NEAR(box.rect_of(1).x() - box.rect_of(0).x(), fm.horizontalAdvance(QStringLiteral("        ")), 1);
}

// The Trojan Source example: the cell shows the marks, its tool tip names the
// characters, and the line itself, the save and the clipboard keep them.
TEST(BidiDisplay, OnlyTheDisplayChanges)
{
    test::TempDir dir;
    std::string crlf;
    for (const char c : test::read_file(test::fixture("trojan_source.c"))) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    test::write_file(dir.file("t.c"), crlf);
    test::WindowDriver w;
    w.load_file(QString::fromStdString(dir.file("t.c")));
    ASSERT_EQ(w.form().table.line_cnt(), 11);
    const QString line6 = w.cell(6, 2);
    EXPECT_TRUE(line6.contains(QChar(0x202E)));

    FlexGrid& g = w.grid();
    const QRect cell = g.visualRect(g.cell_index(6, 2));
    const QImage shown = g.viewport()->grab().toImage();
    int marked = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) marked += shown.pixelColor(x, cell.center().y()) == QColor(255, 250, 200);
    EXPECT_GT(marked, 20); // the marks' own background

    QHelpEvent help(QEvent::ToolTip, cell.center(), g.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(g.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("表示順を変える制御文字: U+202E RIGHT-TO-LEFT OVERRIDE (RLO)、"
                                               "U+2066 LEFT-TO-RIGHT ISOLATE (LRI)、U+2069 POP DIRECTIONAL ISOLATE (PDI)"));

    w.trigger("filewr");
    EXPECT_EQ(test::read_file(dir.file("t.c")), crlf);
    w.trigger("clip_wr");
    EXPECT_EQ(w.platform.clip, QString::fromStdString(crlf));
    w.double_click(6, 2);
    EXPECT_EQ(w.form().Text4->text(), line6);
}

} // namespace
} // namespace mirutona
