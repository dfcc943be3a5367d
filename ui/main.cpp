#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "form1.h"
#include "qt_platform.h"

namespace {

// Qt reports a missing display with a screenful of plugin messages and an
// abort; say it in one line instead.
void quiet_startup(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs("mirutona: no display is available to open the window (is DISPLAY set and the X server running?)\n",
                   stderr);
        std::_Exit(1);
    }
    if (type == QtCriticalMsg) std::fprintf(stderr, "mirutona: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // The program takes no arguments; Qt gets only the program name.
    int qt_argc = argc > 0 ? 1 : 0;
    const QtMessageHandler previous = qInstallMessageHandler(quiet_startup);
    QApplication app(qt_argc, argv);
    qInstallMessageHandler(previous);

    // The About window may outlive the main window; the main window says when both are gone.
    QApplication::setQuitOnLastWindowClosed(false);
    mirutona::QtPlatform platform;
    mirutona::Form1 form(platform);
    QObject::connect(&form, &mirutona::Form1::no_window_left, &app, &QApplication::quit);
    form.show();
    return app.exec();
}
