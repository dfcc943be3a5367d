// SPDX-License-Identifier: MIT
// The line box with a real input method: ibus and anthy, reached through
// Qt's own ibus support, keys typed on a real X server.
#include <cstdlib>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "line_box.h"
#include "x11/real_window.h"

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
    QTRY_COMPARE(f.Text4->text(), QStringLiteral("int a;"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Text4));
    key("End");

    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("nihongo")});
    QTRY_VERIFY_WITH_TIMEOUT(!f.Text4->preedit().isEmpty(), 5000);
    EXPECT_EQ(f.Text4->text(), QStringLiteral("int a;")); // composing, nothing committed yet
    EXPECT_FALSE(f.Text4->preedit_pieces().empty());
    const QRect caret = f.Text4->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(f.Text4->rect().intersects(caret)) << "the candidate window goes where the caret is";

    key("space");
    QTRY_VERIFY_WITH_TIMEOUT(f.Text4->preedit().contains(QStringLiteral("日本")), 5000);
    key("Return");
    QTRY_COMPARE_WITH_TIMEOUT(f.Text4->text(), QStringLiteral("int a;日本語"), 5000);
    EXPECT_TRUE(f.Text4->preedit().isEmpty());

    key("ctrl+z");
    QTRY_COMPARE(f.Text4->text(), QStringLiteral("int a;"));
}

} // namespace
} // namespace mirutona
