// SPDX-License-Identifier: MIT
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "colours.h"
#include "form2.h"
#include "window_driver.h"

namespace mirutona {
namespace {

// Lines 1-12: line 4 opens a brace closed on line 9; line 10 holds "} {": its
// "}" closes line 3's "{" and its "{" stays open; line 11's closes on line 12.
const QString text = QStringLiteral("a\nb\n{\n{\nx\nx\nx\nx\n}\n} {\n{\n}\n");

std::vector<int> green_rows(test::WindowDriver& w)
{
    std::vector<int> rows;
    for (int r = 1; r < w.grid().rows(); ++r) {
        if (w.colour(r) == pale_green) rows.push_back(r);
    }
    return rows;
}

std::vector<int> span(int from, int to)
{
    std::vector<int> rows;
    for (int r = from; r <= to; ++r) rows.push_back(r);
    return rows;
}

TEST(Highlight, RefusedUntilAfterACheck)
{
    test::WindowDriver w;
    w.load_clipboard(text);
    w.double_click(4, 1);
    EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("まだ{}のチェックを行っていません")});

    w.trigger("chk");
    w.load_clipboard(text); // a load makes the results stale again
    w.platform.messages.clear();
    w.double_click(4, 1);
    EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("まだ{}のチェックを行っていません")});
    EXPECT_TRUE(green_rows(w).empty());
}

TEST(Highlight, OneBraceAtOnceAndOneSpanAtATime)
{
    test::WindowDriver w;
    w.load_clipboard(text);
    w.trigger("chk");

    w.double_click(4, 1);
    EXPECT_EQ(green_rows(w), span(4, 9));
    w.double_click(9, 1); // from the other end: the same rows
    EXPECT_EQ(green_rows(w), span(4, 9));
    EXPECT_EQ(w.form().module1.sel_from, 4);
    EXPECT_EQ(w.form().module1.sel_to, 9);

    w.double_click(12, 1); // "}" closing line 11: the first span goes back to white
    EXPECT_EQ(green_rows(w), span(11, 12));
    EXPECT_EQ(w.colour(4), white);

    w.double_click(1, 1); // no braces: nothing
    EXPECT_EQ(green_rows(w), span(11, 12));
    EXPECT_EQ(w.form().choice_window_if_made(), nullptr);
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

TEST(Highlight, BraceWithoutPartnerRepaintsTheRememberedSpan)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("{\n}\n{\n"));
    w.trigger("chk");
    w.double_click(1, 1);
    EXPECT_EQ(green_rows(w), span(1, 2));
    w.double_click(3, 1); // "{0": the old span is whitened, then painted again
    EXPECT_EQ(green_rows(w), span(1, 2));
}

TEST(Highlight, SeveralBracesThroughTheChoiceWindow)
{
    test::WindowDriver w;
    w.load_clipboard(text);
    w.trigger("chk");
    w.double_click(4, 1);

    w.double_click(10, 1);
    Form2* form2 = w.form().choice_window_if_made();
    ASSERT_NE(form2, nullptr);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("中かっこセレクト"));
    EXPECT_EQ(form2->Label1->text(), QStringLiteral("チェックしたい中かっこを選んでください"));
    QComboBox* combo = form2->Combo1;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("}3"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("{0"));
    EXPECT_TRUE(combo->view()->isVisible()); // its list is open at once
    EXPECT_EQ(combo->placeholderText(), QString()); // the box shows its entries only, not "Combo1"
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(form2->Label2->text(), QStringLiteral("10"));
    EXPECT_FALSE(form2->Label2->isVisible());
    EXPECT_EQ(green_rows(w), span(4, 9)); // nothing changes before a pick

    emit combo->activated(0); // }3
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(green_rows(w), span(3, 10));
    EXPECT_EQ(w.form().module1.sel_from, 10);
    EXPECT_EQ(w.form().module1.sel_to, 3);

    w.double_click(10, 1);
    emit form2->Combo1->activated(1); // {0: the span goes white, nothing new
    EXPECT_TRUE(green_rows(w).empty());

    w.double_click(10, 1);
    form2->close(); // the close box: simply gone until the next time
    EXPECT_FALSE(form2->isVisible());
    w.double_click(10, 1);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(w.form().choice_window_if_made(), form2);

    w.form().close(); // closing the main window closes the choice window
    EXPECT_FALSE(form2->isVisible());
}

TEST(Highlight, SpanFromALongerTextIsNotPaintedPastTheRows)
{
    test::WindowDriver w;
    QString longer;
    for (int i = 0; i < 40; ++i) longer += QStringLiteral("x\n");
    w.load_clipboard(QStringLiteral("{\n") + longer + QStringLiteral("}\n"));
    w.trigger("chk");
    w.double_click(1, 1);
    ASSERT_EQ(green_rows(w), span(1, 42));

    w.load_clipboard(QStringLiteral("{\n}\n"));
    w.trigger("chk");
    w.double_click(2, 1);
    EXPECT_EQ(w.grid().rows(), 3);
    EXPECT_EQ(green_rows(w), span(1, 2));
}

} // namespace
} // namespace mirutona
