// SPDX-License-Identifier: MIT
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "about_window.h"
#include "designed_label.h"
#include "line_box.h"
#include "report_box.h"
#include "twips.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QStringList action_names(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* a : actions) names << (a->menu() ? a->menu()->objectName() : a->objectName()) + QLatin1Char('=') + a->text();
    return names;
}

TEST(Form1, StartsEmptyWithItsMenusAndControls)
{
    test::WindowDriver w;
    Form1& f = w.form();
    EXPECT_EQ(f.caption(), QStringLiteral("ミルトナ"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("読込行数"));
    EXPECT_EQ(w.grid().rows(), 2);
    EXPECT_EQ(w.grid().cols(), 2);
    EXPECT_EQ(w.cell(0, 0), QString());
    EXPECT_EQ(f.table.line_cnt(), 0);
    EXPECT_FALSE(f.ProgressBar1->isVisible());
    EXPECT_FALSE(f.Text1->isEnabled());
    EXPECT_EQ(f.Text4->maxLength(), 255);
    EXPECT_EQ(f.Text4->toolTip(), QStringLiteral("テキストボックス内でenterを押すことで修正を確定できます。"));

    EXPECT_EQ(action_names(f.menuBar()->actions()),
              (QStringList{QStringLiteral("file_mn=ファイル"), QStringLiteral("clip_mn=クリップボード"),
                           QStringLiteral("chk=チェック"), QStringLiteral("see_ver=バージョン情報")}));
    EXPECT_EQ(action_names(f.findChild<QMenu*>(QStringLiteral("file_mn"))->actions()),
              (QStringList{QStringLiteral("filerd=ファイルから読み込み"), QStringLiteral("filewr=ファイルに保存"),
                           QStringLiteral("csv_out=CSV出力")}));
    EXPECT_EQ(action_names(f.findChild<QMenu*>(QStringLiteral("clip_mn"))->actions()),
              (QStringList{QStringLiteral("clip_rd=クリップボードから読み込み"),
                           QStringLiteral("clip_wr=クリップボードに貼り付け")}));

    // Placed from the designed twips.
    EXPECT_EQ(f.Text3->geometry().topLeft(), twips_rect(&f, 120, 6240, 0, 0).topLeft());
    EXPECT_EQ(f.MSFlexGrid1->y(), twips_y(&f, 240));
}

TEST(Form1, ResizeRuleKeepsHeightAndMinimumWidth)
{
    test::WindowDriver w;
    Form1& f = w.form();
    const int height = f.height();
    const int inner = f.width();

    f.resize(inner + 200, height + 150);
    EXPECT_EQ(f.height(), height);
    EXPECT_EQ(f.width(), inner + 200);
    EXPECT_EQ(f.MSFlexGrid1->width(), f.width() - f.tw(240));
    EXPECT_EQ(f.Text4->width(), f.width() - f.tw(1000));
    EXPECT_EQ(f.Text3->width(), f.width() - f.tw(240));
    EXPECT_EQ(f.Label5->geometry().right() + 1, f.width());
    EXPECT_EQ(f.ProgressBar1->width(), f.width() - f.Label1->width());

    // The source column takes the spare width and gives it back, never
    // going below its own.
    w.load_clipboard(QStringLiteral("int a;"));
    FlexGrid& g = *f.MSFlexGrid1;
    const int source = twips_x(&g, 5500);
    f.resize(inner + 600, height);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.columnWidth(0) + g.columnWidth(1), g.viewport()->width());
    f.resize(10, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.columnWidth(1), std::max(source, g.viewport()->width() - g.columnWidth(0)));

    f.resize(10, 10);
    EXPECT_EQ(f.frameGeometry().width(), f.tw(4050)); // the outer width, frame included
    EXPECT_EQ(f.height(), height);

    const QRect grid = f.MSFlexGrid1->geometry();
    f.showMinimized();
    f.showNormal();
    EXPECT_EQ(f.MSFlexGrid1->geometry(), grid);
}

TEST(Form1, AboutWindowIsOneAndOutlivesTheMainWindow)
{
    test::WindowDriver w;
    w.trigger("see_ver");
    AboutWindow* about = w.form().about_window();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("ミルトナv1.05"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblDescription"))->text(),
              QStringLiteral("Java,Cなどのソースの中かっこのチェックをします。"));
    // Its icon, 32 × 32, and every text in the same size.
    const QLabel* icon = about->findChild<QLabel*>(QStringLiteral("picIcon"));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(about->windowIcon().isNull());
    for (const auto* label : about->findChildren<DesignedLabel*>())
        EXPECT_EQ(label->fitted_font().pointSizeF(), label->font().pointSizeF()) << label->objectName().toStdString();

    about->close();
    w.trigger("see_ver");
    EXPECT_EQ(w.form().about_window(), about);
    EXPECT_TRUE(about->isVisible());

    QSignalSpy ended(&w.form(), &Form1::no_window_left);
    w.form().close();
    EXPECT_FALSE(w.form().isVisible());
    EXPECT_TRUE(about->isVisible());
    QTest::qWait(1);
    EXPECT_EQ(ended.count(), 0); // the About window is still open
    about->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }));
}

} // namespace
} // namespace mirutona
