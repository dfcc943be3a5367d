// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirutona {

enum class OutputFormat { text, csv, json, sarif };

// How text and JSON count columns: as gcc's -fdiagnostics-column-unit does.
enum class ColumnUnit {
    display, // from 1; tab stops every 8, East Asian wide characters 2
    byte,    // from 1; bytes of the line as UTF-8, as Vim's quickfix counts them
};

struct CheckerOptions {
    OutputFormat format = OutputFormat::text;
    ColumnUnit column_unit = ColumnUnit::display;
    bool quiet = false;              // text: nothing for a file without problems
    bool ignore_literals = false;    // braces in literals do not count; comments as compilers read them
    std::string stdin_name = "<stdin>";
    bool stdin_open = true;          // the caller left standard input open
    std::vector<std::string> inputs; // files, folders, "-" for standard input
    bool fix = false;                // put back the brace a note says was lost, where that balances the file
    // Called with a file's path after its fix was made and before it is
    // written (tests change the file there).
    std::function<void(const std::string&)> before_fix_write;
};

// What the command line asks for.
struct Command {
    enum class Kind { check, help, version, lsp } kind = Kind::check;
    CheckerOptions options;
};

struct UsageError {
    std::string message;
};

Result<Command, UsageError> parse_command_line(const std::vector<std::string>& args);

extern const char usage_text[];

} // namespace mirutona
