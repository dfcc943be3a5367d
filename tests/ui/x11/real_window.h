// SPDX-License-Identifier: MIT
// The window on a real X server, and real input events (xdotool) to drive it.
#pragma once

#include <QAction>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "flex_grid.h"
#include "form1.h"
#include "scripted_platform.h"

namespace mirutona::test {

inline void xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(5000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A key pressed and released, and a moment for the window to answer.
inline void key(const char* name)
{
    xdotool({QStringLiteral("key"), QString::fromLatin1(name)});
    QTest::qWait(150);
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
    void click(QWidget* on, QPoint at, int times = 1)
    {
        const QPoint g = on->mapToGlobal(at);
        xdotool({QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y()), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"), QStringLiteral("80"),
                 QStringLiteral("1")});
    }
    void click_cell(int r, int c, int times = 1)
    {
        FlexGrid& grid = *form.MSFlexGrid1;
        click(grid.viewport(), grid.visualRect(grid.cell_index(r, c)).center(), times);
    }
    void load(const QString& text)
    {
        platform.clip_has_text = true;
        platform.clip = text;
        QMetaObject::invokeMethod(form.findChild<QAction*>(QStringLiteral("clip_rd")), "trigger");
        QMetaObject::invokeMethod(form.findChild<QAction*>(QStringLiteral("chk")), "trigger");
    }
};

} // namespace mirutona::test
