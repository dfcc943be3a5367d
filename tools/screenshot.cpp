// SPDX-License-Identifier: MIT
// Renders the main window offscreen after loading a sample and checking it,
// for the README. Usage: mirutona-screenshot SOURCE PNG
#include <cstdio>

#include <QAction>
#include <QApplication>

#include "form1.h"
#include "scripted_platform.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: mirutona-screenshot SOURCE PNG\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mirutona::ScriptedPlatform platform;
    platform.dialog_answers.push_back(QString::fromLocal8Bit(argv[1]));
    mirutona::Form1 form(platform);
    form.show();
    form.findChild<QAction*>(QStringLiteral("filerd"))->trigger();
    form.findChild<QAction*>(QStringLiteral("chk"))->trigger();
    for (const QString& message : platform.messages) std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::processEvents();
    return form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
