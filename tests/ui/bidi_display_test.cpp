#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include "grid_delegate.h"
#include "line_box.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

TEST(BidiDisplay, ControlsBecomeVisibleMarksInTheirPlace)
{
    const QList<ShownPiece> pieces = shown_pieces(QStringLiteral("/*\u202E } \u2066if\u2069 */"));
    QStringList shown;
    for (const ShownPiece& p : pieces) shown << (p.mark ? QStringLiteral("[") + p.text + QStringLiteral("]") : p.text);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/*"), QStringLiteral("[<U+202E>]"), QStringLiteral(" } "), QStringLiteral("[<U+2066>]"),
                                  QStringLiteral("if"), QStringLiteral("[<U+2069>]"), QStringLiteral(" */")}));
    for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u2067', u'\u2068', u'\u200E', u'\u200F', u'\u061C'}) {
        EXPECT_EQ(shown_pieces(QString(QChar(c))).size(), 1);
        EXPECT_TRUE(shown_pieces(QString(QChar(c))).first().mark);
    }
    EXPECT_EQ(shown_pieces(QStringLiteral("ボ{}")).size(), 1);
    EXPECT_FALSE(shown_pieces(QStringLiteral("ボ{}")).first().mark);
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
