// SPDX-License-Identifier: MIT
// What assistive technology reads of the window: names, roles, and the texts
// of the line boxes and the report box with their carets.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "flex_grid.h"
#include "form2.h"
#include "line_box.h"
#include "report_box.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QAccessibleInterface* of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

TEST(Accessibility, EveryControlIsNamedFromItsCaption)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("class A {\n  void f() { }\n"));
    w.trigger("chk");
    Form1& f = w.form();
    const struct {
        QObject* control;
        QAccessible::Role role;
        QString name;
    } rows[] = {
        {f.MSFlexGrid1, QAccessible::Table, QStringLiteral("ソース")},
        {f.Text1, QAccessible::EditableText, QStringLiteral("修正中の行の番号")},
        {f.Text4, QAccessible::EditableText, QStringLiteral("ソース修正")},
        {f.Text3, QAccessible::EditableText, QStringLiteral("チェック結果")},
        {f.Label5, QAccessible::StaticText, QStringLiteral("読込行数: 2")},
    };
    for (const auto& row : rows) {
        QAccessibleInterface* a = of(row.control);
        ASSERT_NE(a, nullptr) << row.name.toStdString();
        EXPECT_EQ(a->role(), row.role) << row.name.toStdString();
        EXPECT_EQ(a->text(QAccessible::Name), row.name);
    }

    w.double_click(2, 1); // the braces of line 2: Form2 opens
    Form2* form2 = f.choice_window_if_made();
    ASSERT_NE(form2, nullptr);
    EXPECT_EQ(of(form2)->role(), QAccessible::Dialog);
    EXPECT_EQ(of(form2->Combo1)->text(QAccessible::Name), form2->Label1->text());
}

TEST(Accessibility, LineBoxIsAnEditableTextWithItsCaret)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("int a; /* \u202Eb */\n"));
    w.double_click(1, 2);
    LineBox* box = w.form().Text4;
    QAccessibleTextInterface* text = of(box)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("int a; /* \u202Eb */"));
    EXPECT_EQ(text->characterCount(), 15);

    text->setCursorPosition(3);
    EXPECT_EQ(text->cursorPosition(), 3);
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(text->cursorPosition(), 4);
    text->setSelection(0, 0, 3);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 3));

    // Editing as assistive technology does goes through typing.
    of(box)->editableTextInterface()->replaceText(0, 3, QStringLiteral("long"));
    EXPECT_EQ(box->text(), QStringLiteral("long a; /* \u202Eb */"));
}

TEST(Accessibility, ReportBoxReadsLineByLine)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\n{\n{\n"));
    w.trigger("chk");
    ReportBox* box = w.form().Text3;
    ASSERT_GE(box->line_count(), 3);
    QAccessibleTextInterface* text = of(box)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), box->toPlainText());

    const int second = static_cast<int>(box->line(0).size()) + 1;
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(second + 1, QAccessible::LineBoundary, &start, &end), box->line(1) + QLatin1Char('\n'));
    EXPECT_EQ(start, second);
    EXPECT_EQ(text->textAtOffset(second, QAccessible::CharBoundary, &start, &end), box->line(1).left(1));
    EXPECT_EQ(start, second);

    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(text->cursorPosition(), second);
    text->setCursorPosition(0);
    EXPECT_EQ(box->current(), 0);
}

} // namespace
} // namespace mirutona
