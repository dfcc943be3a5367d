// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <filesystem>

#include <QCommandLineParser>
#include <QStringList>

namespace mirutona {

const char window_usage[] =
    "usage: mirutona [FILE]\n"
    "Checks the curly braces of a C or Java source in a window.\n"
    "\n"
    "  FILE           loaded at start-up, as the menu's ファイルから読み込み loads a file\n"
    "  -h, --help     print this help\n"
    "  -v, --version  print the version\n";

WindowCommand parse_window_command(int argc, char** argv)
{
    WindowCommand command;
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(args)) return {WindowCommand::Kind::wrong, {}, parser.errorText().toStdString()};
    if (parser.isSet(help)) return {WindowCommand::Kind::help, {}, {}};
    if (parser.isSet(version)) return {WindowCommand::Kind::version, {}, {}};
    if (parser.positionalArguments().size() > 1) return {WindowCommand::Kind::wrong, {}, "only one file can be loaded"};
    // The file's own bytes (a name need not be valid UTF-8), made absolute as
    // the open dialog would give it, without resolving links or "..".
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            command.file = std::filesystem::absolute(std::filesystem::path(arg)).string();
            break;
        }
    }
    return command;
}

} // namespace mirutona
