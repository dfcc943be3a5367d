// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "colours.h"
#include "core/report/report.h"
#include "line_box.h"
#include "report_box.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QString numbered_lines(int n)
{
    QString text;
    for (int i = 1; i <= n; ++i) text += QStringLiteral("line %1\n").arg(i);
    return text;
}

TEST(LineEdit, CommitWritesGridAndTableAndEmptiesTheBoxes)
{
    test::WindowDriver w;
    w.load_clipboard(numbered_lines(20));
    w.double_click(12, 2);
    Form1& f = w.form();
    EXPECT_EQ(f.Text1->text(), QStringLiteral("12"));
    EXPECT_EQ(f.Text4->text(), QStringLiteral("line 12"));
    EXPECT_TRUE(f.Text4->hasFocus() || QApplication::focusWidget() == f.Text4);

    f.Text4->setText(QStringLiteral("int x = 1; // ボ"));
    QTest::keyClick(f.Text4, Qt::Key_Return);
    EXPECT_EQ(w.cell(12, 2), QStringLiteral("int x = 1; // ボ"));
    EXPECT_EQ(f.table.src_line[11], "int x = 1; // ボ");
    EXPECT_EQ(f.Text1->text(), QString());
    EXPECT_EQ(f.Text4->text(), QString());

    w.double_click(3, 2);
    f.Text4->clear();
    QTest::keyClick(f.Text4, Qt::Key_Enter);
    EXPECT_EQ(f.table.src_line[2], "");
}

TEST(LineEdit, BackgroundClickAbandons)
{
    test::WindowDriver w;
    w.load_clipboard(numbered_lines(3));
    w.double_click(2, 2);
    w.form().Text4->setText(QStringLiteral("changed"));
    QWidget* client = w.form().centralWidget();
    QTest::mouseClick(client, Qt::LeftButton, Qt::NoModifier, QPoint(client->width() - 3, client->height() - 3));
    EXPECT_EQ(w.form().Text1->text(), QString());
    EXPECT_EQ(w.form().Text4->text(), QString());
    EXPECT_EQ(w.cell(2, 2), QStringLiteral("line 2"));
}

TEST(LineEdit, TargetIsTheEditedLineAndResultsStay)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\nx\n{\nx\na\nb\nc\n}\n"));
    w.trigger("chk");
    const QString report = w.text3();
    w.double_click(5, 2);
    w.double_click(8, 1); // a summary double-click in between
    w.form().Text4->setText(QStringLiteral("}"));
    QTest::keyClick(w.form().Text4, Qt::Key_Return);
    EXPECT_EQ(w.form().table.src_line[4], "}");
    EXPECT_EQ(w.form().table.src_line[7], "}");
    // The edit changes neither the results nor the colours until the next check.
    EXPECT_TRUE(w.form().table.chk_done);
    EXPECT_EQ(w.cell(5, 1), QString());
    EXPECT_EQ(w.colour(1), deep_pink);
    EXPECT_EQ(w.text3(), report);
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("{}の数は合ってます。\n"));
    EXPECT_EQ(w.cell(5, 1), QStringLiteral("}3 "));
}

TEST(LineEdit, LongLineIsOfferedWhole)
{
    test::WindowDriver w;
    const QString long_line = QString(300, QLatin1Char('x')) + QStringLiteral("{");
    w.load_clipboard(QStringLiteral("a\n") + long_line + QStringLiteral("\n"));
    w.double_click(2, 2);
    LineBox* t4 = w.form().Text4;
    EXPECT_EQ(t4->text(), long_line);
    QTest::keyClick(t4, Qt::Key_End);
    QTest::keyClicks(t4, QStringLiteral("};")); // the limit is on what one edit types, not the line's length
    QTest::keyClick(t4, Qt::Key_Return);
    EXPECT_EQ(w.form().table.src_line[1], (long_line + QStringLiteral("};")).toStdString());
    EXPECT_TRUE(w.form().table.corrected);
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("{}の数は合ってます。\n"));

    // 255 typed characters in one edit, then no more.
    w.double_click(2, 2);
    QTest::keyClick(t4, Qt::Key_Home);
    QTest::keyClicks(t4, QString(260, QLatin1Char('z')));
    EXPECT_EQ(t4->typed(), 255u);
    EXPECT_EQ(t4->text(), QString(255, QLatin1Char('z')) + long_line + QStringLiteral("};"));
}

// Enter on a line given back as it was changes nothing and marks nothing.
TEST(LineEdit, UnchangedLineIsNoCorrection)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\nb\n"));
    w.double_click(2, 2);
    QTest::keyClicks(w.form().Text4, QStringLiteral("x"));
    QTest::keyClick(w.form().Text4, Qt::Key_Backspace);
    QTest::keyClick(w.form().Text4, Qt::Key_Return);
    EXPECT_FALSE(w.form().table.corrected);
    EXPECT_FALSE(w.form().isWindowModified());
    EXPECT_EQ(w.form().Text1->text(), QString());

    // Escape abandons an edit: the line stays as it was.
    w.double_click(1, 2);
    QTest::keyClicks(w.form().Text4, QStringLiteral("x"));
    QTest::keyClick(w.form().Text4, Qt::Key_Escape);
    EXPECT_EQ(w.form().Text4->text(), QString());
    EXPECT_EQ(w.form().Text1->text(), QString());
    EXPECT_EQ(w.form().table.src_line[0], "a");
}

TEST(LineEdit, EnterWithoutALineChangesNothing)
{
    test::WindowDriver w;
    LineBox* t4 = w.form().Text4;
    t4->setText(QStringLiteral("typed"));
    QTest::keyClick(t4, Qt::Key_Return); // nothing loaded
    EXPECT_EQ(t4->text(), QStringLiteral("typed"));
    EXPECT_EQ(w.grid().rows(), 2);

    w.load_clipboard(QStringLiteral("a\nb\n"));
    w.grid().setCurrentIndex(w.grid().cell_index(2, 1));
    t4->setText(QStringLiteral("typed"));
    QTest::keyClick(t4, Qt::Key_Return); // no edit started: the grid's current row
    EXPECT_EQ(w.form().table.src_line.strings(), (std::vector<std::string>{"a", "typed"}));

    w.form().Text1->setText(QStringLiteral("7"));
    t4->setText(QStringLiteral("x"));
    QTest::keyClick(t4, Qt::Key_Return); // beyond the text
    EXPECT_EQ(w.form().table.src_line.strings(), (std::vector<std::string>{"a", "typed"}));
}

TEST(LineEdit, PastedLineBreakIsRefused)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\n"));
    w.double_click(1, 2);
    QApplication::clipboard()->setText(QStringLiteral("b\nc"));
    QTest::keyClick(w.form().Text4, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.form().Text4->text(), QStringLiteral("a"));
}

// The note's report line, activated, starts the edit of the line that takes
// the fix, the fix already in Text4: Enter writes it, F5 then finds the
// braces balanced. Escape leaves the line as it was.
TEST(LineEdit, NoteOffersItsFix)
{
    struct Case {
        const char* fixture;
        int line;         // Text1
        const char* text; // Text4
    };
    const Case cases[] = {
        {"fix/open_head.broken.c", 5, "        if (*s == ' ') {"},
        {"fix/close_spaces.broken.c", 6, "            s += a[i]; }"},
        {"fix/close_tabs.broken.java", 6, "\t\t\tn += k; }"},
        {"fix/before_else.broken.c", 5, "    } else {"},
        {"fix/crlf.broken.java", 5, "        }"},
        {"fix/sjis.broken.c", 4, "    if (strcmp(s, \"ソ表\") == 0) {"},
        {"fix/fullwidth.broken.c", 9, "    }"}, // 「9行目の｝は全角です。半角の}なら数が合います」
        {"fix/gnu_tabs.broken.c", 7, "}"},
        {"fix/allman_open.broken.c", 4, "{"},
        {"fix/one_line_body.broken.java", 4, "    int x() { return x; }"},
        {"fix/kr_open.broken.c", 7, "\tint b; {"},
        {"fix/macro_close.broken.c", 9, "        }                   \\"},
        {"fix/macro_open.broken.c", 13, "#define PAIR_INIT { 0, 0 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        test::WindowDriver w;
        w.load_file(QString::fromStdString(std::string(MIRUTONA_FIXTURES) + "/" + c.fixture));
        Form1& f = w.form();
        w.trigger("chk");
        ReportBox& report = *f.Text3;
        const qsizetype note = report.line_count() - 1;
        ASSERT_TRUE(report.line(note).contains(QStringLiteral("抜けているようです")) || report.line(note).contains(QStringLiteral("半角の}なら数が合います")))
            << w.text3().toStdString();
        const std::string before(f.table.src_line[static_cast<std::size_t>(c.line - 1)]);

        // Escape first: nothing changes.
        QTest::mouseDClick(report.viewport(), Qt::LeftButton, Qt::NoModifier, report.line_rect(note).center());
        EXPECT_EQ(f.Text1->text(), QString::number(c.line));
        EXPECT_EQ(f.Text4->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(w.grid().row(), report.line(note).section(QStringLiteral("行目"), 0, 0).toInt()); // its row, as before
        QTest::keyClick(f.Text4, Qt::Key_Escape);
        EXPECT_EQ(f.Text4->text(), QString());
        EXPECT_EQ(f.table.src_line[static_cast<std::size_t>(c.line - 1)], before);

        // Then Enter on the report line, Enter in Text4, F5.
        report.setFocus();
        report.set_current(note);
        QTest::keyClick(&report, Qt::Key_Return);
        EXPECT_EQ(f.Text1->text(), QString::number(c.line));
        QTest::keyClick(f.Text4, Qt::Key_Return);
        EXPECT_EQ(f.table.src_line[static_cast<std::size_t>(c.line - 1)], c.text);
        w.trigger("chk");
        EXPECT_EQ(w.text3(), QString::fromUtf8(balanced_text) + QStringLiteral("\n"));
    }
}

// Other report lines only lead to their rows, as before.
TEST(LineEdit, ErrorLinesStartNoEdit)
{
    test::WindowDriver w;
    w.load_file(QString::fromStdString(std::string(MIRUTONA_FIXTURES) + "/fix/close_spaces.broken.c"));
    w.trigger("chk");
    ReportBox& report = *w.form().Text3;
    QTest::mouseDClick(report.viewport(), Qt::LeftButton, Qt::NoModifier, report.line_rect(0).center());
    EXPECT_EQ(w.form().Text1->text(), QString());
    EXPECT_EQ(w.form().Text4->text(), QString());
}

} // namespace
} // namespace mirutona
