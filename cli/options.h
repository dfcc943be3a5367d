#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace mirutona {

enum class OutputFormat { text, csv, json, sarif };

struct CheckerOptions {
    OutputFormat format = OutputFormat::text;
    bool quiet = false;              // text: nothing for a file without problems
    bool ignore_literals = false;    // braces in literals do not count; comments as compilers read them
    std::string stdin_name = "<stdin>";
    std::vector<std::string> inputs; // files, folders, "-" for standard input
};

// What the command line asks for.
struct Command {
    enum class Kind { check, help, version } kind = Kind::check;
    CheckerOptions options;
};

struct UsageError {
    std::string message;
};

Result<Command, UsageError> parse_command_line(const std::vector<std::string>& args);

extern const char usage_text[];

} // namespace mirutona
