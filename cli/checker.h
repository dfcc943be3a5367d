#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace mirutona {

struct CheckerOptions {
    bool csv = false;
    std::vector<std::string> files;
};

enum ExitStatus {
    exit_balanced = 0,
    exit_unbalanced = 1,
    exit_trouble = 2, // a file could not be read, output failed, or the command line was wrong
};

// Checks every file in turn and writes the reports (or CSV) to `out` and
// the reasons a file could not be read to `err`. Returns the exit status.
int check_files(const CheckerOptions& options, std::FILE* out, std::FILE* err);

} // namespace mirutona
