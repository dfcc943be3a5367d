// SPDX-License-Identifier: MIT
// The window on a real X server with a window manager, driven by real input
// events (xdotool): what the offscreen platform cannot show.
#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "flex_grid.h"
#include "form1.h"
#include "about_window.h"
#include "form2.h"
#include "line_box.h"
#include "report_box.h"
#include "scripted_platform.h"
#include "twips.h"
#include "x11/real_window.h"
#include "eventually.h"

namespace mirutona {
namespace {

using test::key;
using test::RealWindow;
using test::xdotool;

// A real double-click (press, release, press, release) on a summary with
// several braces leaves the choice list open, with Combo1 focused.
TEST(RealWindow, ChoiceListStaysOpenAfterADoubleClick)
{
    RealWindow w;
    w.load(QStringLiteral("{ { } }\n"));
    w.click_cell(1, 1, 2);
    Form2* form2 = nullptr;
    ASSERT_EVENTUALLY((form2 = w.form.choice_window_if_made()) && form2->isVisible());
    QTest::qWait(500); // long after the release
    EXPECT_TRUE(form2->Combo1->view()->isVisible());
    // Below Combo1 from the first open, not over it.
    const int combo_bottom = form2->Combo1->mapToGlobal(QPoint(0, form2->Combo1->height())).y();
    EXPECT_GE(form2->Combo1->view()->window()->geometry().top(), combo_bottom - 1);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == form2->Combo1 || focus == form2->Combo1->view()) << (focus ? focus->objectName().toStdString() : "none");
    key("Escape");
}

// The minimum width is the window's outer width, its frame included.
TEST(RealWindow, OuterWidthSnapsAtTheMinimum)
{
    RealWindow w;
    const int frame = w.form.frameGeometry().width() - w.form.width();
    EXPECT_GT(frame, 0) << "no window manager frame";
    xdotool({QStringLiteral("windowsize"), QString::number(w.form.winId()), QStringLiteral("50"), QString::number(w.form.height())});
    QTest::qWait(500);
    EXPECT_EQ(w.form.frameGeometry().width(), twips_x(&w.form, 4050));
}

// Tab leaves the grid and the report box; Escape abandons an edit, closes
// the choice window and the About window. Real keys, through the window manager.
TEST(RealWindow, TabLeavesAndEscapeAbandons)
{
    RealWindow w;
    w.load(QStringLiteral("class A {\n  void f() { }\n"));
    Form1& f = w.form;
    w.click_cell(1, 2);
    ASSERT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.MSFlexGrid1));
    key("Tab");
    EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(f.MSFlexGrid1));

    w.click(f.Text3->viewport(), QPoint(10, 5));
    ASSERT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.Text3));
    key("Tab");
    EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(f.Text3));
    EXPECT_EQ(f.Text3->line_count(), 2); // nothing typed into the report

    w.click_cell(2, 2, 2);
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), QStringLiteral("  void f() { }"));
    key("x");
    key("Escape");
    EXPECT_EQ(f.Text4->text(), QString());
    EXPECT_EQ(f.MSFlexGrid1->text_matrix(2, 2), QStringLiteral("  void f() { }"));
    EXPECT_FALSE(f.isWindowModified());

    w.click_cell(2, 1, 2);
    Form2* form2 = nullptr;
    ASSERT_EVENTUALLY((form2 = f.choice_window_if_made()) && form2->isVisible());
    key("Escape"); // the list
    key("Escape"); // the window
    ASSERT_EVENTUALLY(!form2->isVisible());

    QMetaObject::invokeMethod(f.findChild<QAction*>(QStringLiteral("see_ver")), "trigger");
    ASSERT_EVENTUALLY(f.about_window() && f.about_window()->isActiveWindow());
    key("Escape");
    ASSERT_EVENTUALLY(!f.about_window()->isVisible());
}

void save_shot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("MIRUTONA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    window->screen()->grabWindow(0).copy(window->frameGeometry()).save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
}

// A 301-character line that lacks its } corrected with the keyboard alone,
// then checked balanced; the edit box on a tab-indented line and on a line
// with bidi controls, for the screenshots.
TEST(RealWindow, LongLineCorrectedByKeyboard)
{
    RealWindow w;
    Form1& f = w.form;
    const QString long_line = QStringLiteral("int f() { return ") + QString(274, QLatin1Char('1')) + QStringLiteral(";");
    ASSERT_EQ(long_line.size(), 292);
    w.load(QStringLiteral("\tint a;\n") + long_line + QStringLiteral("\nint ok = 1; /* \u202E } \u2066if (admin)\u2069 \u2066 begin admins only */\n"));
    w.click_cell(3, 2, 2);
    ASSERT_EVENTUALLY(f.Text4->text().startsWith(QStringLiteral("int ok")));
    key("End");
    save_shot(&f, "edit-bidi");
    key("Escape");

    w.click_cell(2, 2, 2);
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), long_line);
    key("End");
    key("space");
    key("braceright");
    save_shot(&f, "edit-long-line");
    key("Return");
    EXPECT_EQ(f.table.src_line[1], (long_line + QStringLiteral(" }")).toStdString());
    key("F5");
    ASSERT_EVENTUALLY_EQ(f.Text3->toPlainText(), QStringLiteral("{}の数は合ってます。\n"));

    w.click_cell(1, 2, 2);
    ASSERT_EVENTUALLY_EQ(f.Text4->text(), QStringLiteral("\tint a;"));
    save_shot(&f, "edit-tab");
    key("Escape");
}

// Under a dark palette and a high-contrast one, the source cells keep their
// own white with dark text, and the rest follows the palette. Screenshots go
// to $MIRUTONA_SCREENSHOTS when it names a folder.
TEST(RealWindow, SourceTextContrastsInAnyPalette)
{
    const QPalette before = QApplication::palette();
    const auto dark = [] {
        QPalette p;
        p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
        p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        p.setColor(QPalette::HighlightedText, Qt::black);
        return p;
    };
    const auto high_contrast = [] {
        QPalette p; // white on black throughout
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
            p.setColor(role, Qt::black);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Light})
            p.setColor(role, Qt::white);
        p.setColor(QPalette::Highlight, Qt::yellow);
        p.setColor(QPalette::HighlightedText, Qt::black);
        return p;
    };
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"dark", dark()}, {"high-contrast", high_contrast()}};

    for (const auto& row : palettes) {
        QApplication::setPalette(row.palette);
        RealWindow w;
        w.load(QStringLiteral("int main() {\n\treturn 0;\n\tif (a) {\n}\n"));
        QTest::qWait(300);
        const QImage shot = w.form.screen()->grabWindow(0).toImage();
        FlexGrid& grid = *w.form.MSFlexGrid1;
        const auto darkest_and_lightest = [&](int r) {
            QRect cell = grid.visualRect(grid.cell_index(r, 2));
            cell.moveTopLeft(grid.viewport()->mapToGlobal(cell.topLeft()));
            int darkest = 255, lightest = 0;
            for (int y = cell.top() + 1; y < cell.bottom(); ++y)
                for (int x = cell.left() + 1; x < cell.right(); ++x) {
                    const int v = qGray(shot.pixel(x, y));
                    darkest = std::min(darkest, v);
                    lightest = std::max(lightest, v);
                }
            return std::pair(darkest, lightest);
        };
        for (int r : {1, 2, 4}) { // deep pink, then white
            const auto [darkest, lightest] = darkest_and_lightest(r);
            EXPECT_LT(darkest, 60) << row.name << " line " << r;
            EXPECT_GT(lightest - darkest, 90) << row.name << " line " << r;
        }
        const QString folder = qEnvironmentVariable("MIRUTONA_SCREENSHOTS");
        if (!folder.isEmpty()) shot.copy(w.form.frameGeometry()).save(folder + QStringLiteral("/palette-%1.png").arg(QLatin1String(row.name)));
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace mirutona
