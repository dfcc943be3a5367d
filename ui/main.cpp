// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "command_line.h"
#include "core/version.h"
#include "form1.h"
#include "load_commands.h"
#include "process_setup.h"
#include "qt_platform.h"
#include "translations.h"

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
    // --help and --version work without a display.
    const mirutona::WindowCommand command = mirutona::parse_window_command(argc, argv);
    switch (command.kind) {
    case mirutona::WindowCommand::Kind::wrong:
        std::fprintf(stderr, "mirutona: %s\n%s", command.error.c_str(), mirutona::window_usage);
        return 2;
    case mirutona::WindowCommand::Kind::help:
        std::fputs(mirutona::window_usage, stdout);
        return 0;
    case mirutona::WindowCommand::Kind::version:
        std::printf("mirutona %s\n", mirutona::version);
        return 0;
    case mirutona::WindowCommand::Kind::run:
        break;
    }

    mirutona::set_up_window_process();
    // Qt gets only the program name: the command line is ours.
    int qt_argc = argc > 0 ? 1 : 0;
    const QtMessageHandler previous = qInstallMessageHandler(quiet_startup);
    QApplication app(qt_argc, argv);
    qInstallMessageHandler(previous);
    mirutona::install_japanese_qt_translations(app);

    // The About window may outlive the main window; the main window says when both are gone.
    QApplication::setQuitOnLastWindowClosed(false);
    mirutona::QtPlatform platform;
    mirutona::Form1 form(platform);
    QObject::connect(&form, &mirutona::Form1::no_window_left, &app, &QApplication::quit);
    form.show();
    // Loaded once the window is up, so that a failure's message box has it to stand on.
    if (!command.file.empty()) QTimer::singleShot(0, &form, [&] { mirutona::load_named_file(form, command.file); });
    return app.exec();
}
