// The window on a real X server with a window manager, driven by real input
// events (xdotool): what the offscreen platform cannot show.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "flex_grid.h"
#include "form1.h"
#include "form2.h"
#include "scripted_platform.h"
#include "twips.h"

namespace mirutona {
namespace {

void xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(5000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

struct RealWindow {
    ScriptedPlatform platform;
    Form1 form{platform};

    RealWindow()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::qWait(200); // the window manager's frame
    }
    void load(const QString& text)
    {
        platform.clip_has_text = true;
        platform.clip = text;
        QMetaObject::invokeMethod(form.findChild<QAction*>(QStringLiteral("clip_rd")), "trigger");
        QMetaObject::invokeMethod(form.findChild<QAction*>(QStringLiteral("chk")), "trigger");
    }
};

// A real double-click (press, release, press, release) on a summary with
// several braces leaves the choice list open, with Combo1 focused.
TEST(RealWindow, ChoiceListStaysOpenAfterADoubleClick)
{
    RealWindow w;
    w.load(QStringLiteral("{ { } }\n"));
    FlexGrid& grid = *w.form.MSFlexGrid1;
    const QPoint at = grid.viewport()->mapToGlobal(grid.visualRect(grid.cell_index(1, 1)).center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    Form2* form2 = nullptr;
    QTRY_VERIFY((form2 = w.form.choice_window_if_made()) && form2->isVisible());
    QTest::qWait(500); // long after the release
    EXPECT_TRUE(form2->Combo1->view()->isVisible());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == form2->Combo1 || focus == form2->Combo1->view()) << (focus ? focus->objectName().toStdString() : "none");
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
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

} // namespace
} // namespace mirutona
