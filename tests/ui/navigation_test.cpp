// SPDX-License-Identifier: MIT
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include "colours.h"
#include "line_box.h"
#include "report_box.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QString numbered(int n, int problem_at = 0)
{
    QString text;
    for (int i = 1; i <= n; ++i) text += i == problem_at ? QStringLiteral("{\n") : QStringLiteral("x\n");
    return text;
}

bool row_shown(test::WindowDriver& w, int r)
{
    return w.grid().viewport()->rect().intersects(w.grid().visualRect(w.grid().cell_index(r, 2)));
}

// A file dropped on the edit boxes loads, as anywhere on the window; the
// boxes never take the dropped data as text.
TEST(Drop, OnTheEditBoxesLoadsTheFile)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "{\n");
    for (const char* box : {"Text4", "Text3"}) {
        test::WindowDriver w;
        QWidget* target = w.form().findChild<QWidget*>(QString::fromLatin1(box));
        ASSERT_NE(target, nullptr);
        w.drop({QUrl::fromLocalFile(QString::fromStdString(dir.file("a.c")))}, target);
        EXPECT_EQ(w.form().caption(), QStringLiteral("ミルトナ ") + QString::fromStdString(dir.file("a.c"))) << box;
        EXPECT_EQ(w.form().Text4->text(), QString()) << box;
    }
}

// A cell keeps its colour when it is the current cell: a problem line its
// deep pink, a summary its white.
TEST(Grid, CurrentCellKeepsItsColour)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\nx\n"));
    w.trigger("chk");
    w.grid().setFocus();
    for (const auto& [c, colour] : {std::pair{2, deep_pink}, std::pair{1, white}}) {
        w.grid().setCurrentIndex(w.grid().cell_index(1, c));
        const QRect cell = w.grid().visualRect(w.grid().cell_index(1, c));
        const QImage shown = w.grid().viewport()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(cell.right() - 8, cell.center().y()).rgb(), colour) << "column " << c;
    }
}

TEST(Keyboard, ShortcutsBesideTheMenuItems)
{
    test::WindowDriver w;
    const auto shortcut = [&](const char* name) { return w.form().findChild<QAction*>(QString::fromLatin1(name))->shortcut(); };
    EXPECT_EQ(shortcut("filerd"), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(shortcut("filewr"), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(shortcut("chk"), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(w.form().findChild<QAction*>(QStringLiteral("filerd"))->text(), QStringLiteral("ファイルから読み込み"));
}

// Enter or F2 on a cell does what a double-click does.
TEST(Keyboard, EnterAndF2ActOnTheCurrentCell)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\nx\n}\n"));
    w.trigger("chk");
    w.grid().setFocus();
    w.grid().setCurrentIndex(w.grid().cell_index(1, 1));
    QTest::keyClick(w.grid().viewport(), Qt::Key_Return);
    EXPECT_EQ(w.colour(3), pale_green);
    w.grid().setCurrentIndex(w.grid().cell_index(2, 2));
    QTest::keyClick(w.grid().viewport(), Qt::Key_F2);
    EXPECT_EQ(w.form().Text1->text(), QStringLiteral("2"));
    EXPECT_EQ(w.form().Text4->text(), QStringLiteral("x"));
}

// From a report line to its line: on a text of 30,000 lines with a problem
// at line 29,990, a double-click (or Enter) on the report shows that row.
TEST(Keyboard, TabIntoTheReportBoxShowsItsCurrentLine)
{
    test::WindowDriver w;
    Form1& f = w.form();
    QString text;
    for (int i = 0; i < 40; ++i) text += QStringLiteral("{\n");
    w.load_clipboard(text);
    w.trigger("chk");
    QApplication::setActiveWindow(&f);
    f.Text4->setFocus();
    QTest::keyClick(f.Text4, Qt::Key_Tab);
    ASSERT_TRUE(f.Text3->hasFocus());
    EXPECT_EQ(f.Text3->current(), 0);
    const QImage shown = f.Text3->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(f.Text3->line_rect(0).topLeft() + QPoint(1, 1)), f.Text3->palette().color(QPalette::Highlight));

    // Scrolled on, the first line in view; a click makes the clicked line current, not the first.
    f.Text4->setFocus();
    w.trigger("chk");
    f.Text3->verticalScrollBar()->setValue(10);
    QTest::keyClick(f.Text4, Qt::Key_Tab);
    EXPECT_EQ(f.Text3->current(), 10);
    f.Text4->setFocus();
    w.trigger("chk");
    QTest::mouseClick(f.Text3->viewport(), Qt::LeftButton, {}, f.Text3->line_rect(2).center());
    EXPECT_EQ(f.Text3->current(), 2);
}

TEST(Navigation, ReportLineGoesToItsRow)
{
    test::TempDir dir;
    test::write_file(dir.file("big.c"), numbered(30000, 29990).toStdString());
    test::WindowDriver w;
    w.load_file(QString::fromStdString(dir.file("big.c")));
    w.trigger("chk");
    ASSERT_FALSE(row_shown(w, 29990));
    ReportBox& report = *w.form().Text3;
    QTest::mouseDClick(report.viewport(), Qt::LeftButton, Qt::NoModifier, report.line_rect(0).center());
    EXPECT_EQ(w.grid().row(), 29990);
    EXPECT_TRUE(row_shown(w, 29990));

    w.grid().scrollToTop();
    QTest::keyClick(&report, Qt::Key_Home);
    QTest::keyClick(&report, Qt::Key_Return);
    EXPECT_TRUE(row_shown(w, 29990));
    EXPECT_EQ(w.text3(), QStringLiteral("29990行目の{が閉じられていません\n")); // Enter changes no text
}

// The report's last line, where a brace was probably lost, leads to its row
// like the others: by double-click and by Enter.
TEST(Navigation, HintLineGoesToItsRow)
{
    test::WindowDriver w;
    QString text = QStringLiteral("class A {\n    void f(int x) {\n        if (x > 0) {\n            g();\n\n");
    text += numbered(1000).replace(QLatin1Char('x'), QStringLiteral("        h();"));
    text += QStringLiteral("    }\n}\n");
    w.load_clipboard(text);
    ASSERT_EQ(w.form().table.line_cnt(), 1007) << w.platform.messages.join(QLatin1Char('|')).toStdString();
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("1行目の{が閉じられていません\n6行目の前に}が抜けているようです（インデントから見た推測）\n"));
    ReportBox& report = *w.form().Text3;
    w.grid().scrollToBottom();
    QTest::mouseDClick(report.viewport(), Qt::LeftButton, Qt::NoModifier, report.line_rect(1).center());
    EXPECT_EQ(w.grid().row(), 6);
    EXPECT_TRUE(row_shown(w, 6));

    w.grid().scrollToBottom();
    report.set_current(1);
    QTest::keyClick(&report, Qt::Key_Return);
    EXPECT_TRUE(row_shown(w, 6));
}

TEST(Navigation, FarEndOfASpanIsBroughtIntoView)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\n") + numbered(5000) + QStringLiteral("}\n"));
    w.trigger("chk");
    w.double_click(1, 1);
    EXPECT_EQ(w.colour(5002), pale_green);
    EXPECT_TRUE(row_shown(w, 5002));
}

TEST(Navigation, LongSummaryShowsWholeInAToolTip)
{
    test::WindowDriver w;
    w.load_clipboard(QString(40, QLatin1Char('{')) + QStringLiteral("\n") + QString(40, QLatin1Char('}')) + QStringLiteral("\n"));
    w.trigger("chk");
    const QPoint at = w.grid().visualRect(w.grid().cell_index(1, 1)).center();
    QHelpEvent help(QEvent::ToolTip, at, w.grid().viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.grid().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), w.cell(1, 1));
    EXPECT_EQ(QToolTip::text().count(QLatin1Char('{')), 40);
}

// A line of a million '{': the report holds a million lines, shown as they
// are needed, and the summary's tool tip stays a few lines long.
TEST(Navigation, AMillionBracesOnOneLine)
{
    test::TempDir dir;
    test::write_file(dir.file("braces.c"), std::string(1000000, '{') + "\n");
    test::WindowDriver w;
    w.load_file(QString::fromStdString(dir.file("braces.c")));
    w.trigger("chk");
    ReportBox& report = *w.form().Text3;
    EXPECT_EQ(report.line_count(), 1000000);
    EXPECT_EQ(report.line(999999), QStringLiteral("1行目の{が閉じられていません"));
    report.set_current(999999);
    QTest::keyClick(&report, Qt::Key_Return);
    EXPECT_EQ(w.grid().row(), 1);

    const QPoint at = w.grid().visualRect(w.grid().cell_index(1, 1)).center();
    QHelpEvent help(QEvent::ToolTip, at, w.grid().viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.grid().viewport(), &help);
    EXPECT_LE(QToolTip::text().size(), 500);
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("…")));
}

} // namespace
} // namespace mirutona
