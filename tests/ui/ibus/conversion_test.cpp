// SPDX-License-Identifier: MIT
// The line box with a real input method: ibus and anthy, reached through
// Qt's own ibus support, keys typed on a real X server.
#include <cstdlib>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "line_box.h"
#include "x11/real_window.h"
#include "eventually.h"

namespace mirutona {
namespace {

using test::key;
using test::RealWindow;
using test::xdotool;

// "nihongo", Space, Enter: the composition shows in the box, converts, and
// comes in as 日本語 at the caret; one Ctrl+Z takes the whole commit back.
TEST(RealInputMethod, ConvertsCommitsAndUndoesInTheLineBox)
{
    if (const char* why = std::getenv("MIRUTONA_NO_IBUS")) GTEST_SKIP() << "no input method here: " << why;
    RealWindow w;
    Form1& f = w.form;
    w.load(QStringLiteral("int a;\n"));
    w.click_cell(1, 2, 2);
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), QStringLiteral("int a;"));
    ASSERT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.Text4));
    key("End");

    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("nihongo")});
    ASSERT_EVENTUALLY(!f.Text4->preedit().isEmpty()) << " typed: " << f.Text4->text().toStdString();
    EXPECT_EQ(f.Text4->text(), QStringLiteral("int a;")); // composing, nothing committed yet
    EXPECT_FALSE(f.Text4->preedit_pieces().empty());
    const QRect caret = f.Text4->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(f.Text4->rect().intersects(caret)) << "the candidate window goes where the caret is";

    key("space");
    ASSERT_EVENTUALLY(f.Text4->preedit().contains(QStringLiteral("日本")));
    // To look at: the converted segment as the input method formats it.
    if (const char* dir = std::getenv("MIRUTONA_SCREENSHOTS")) {
        EXPECT_TRUE(f.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/line-box-converting.png")));
    }
    key("Return");
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), QStringLiteral("int a;日本語"));
    EXPECT_TRUE(f.Text4->preedit().isEmpty());

    key("ctrl+z");
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), QStringLiteral("int a;"));
}

} // namespace
} // namespace mirutona
