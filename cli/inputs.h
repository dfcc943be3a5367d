#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/literal_scan.h"
#include "options.h"

namespace mirutona {

// One thing to check, in the order of the output.
struct Input {
    std::string path;                 // as shown in the output
    bool from_stdin = false;
    Language language = Language::c;  // for --ignore-literals: .java files are Java
    bool listed_regular = false;      // a folder's listing said it is a regular file
    std::optional<std::string> error; // a folder that could not be walked: why
};

// The command line's inputs in order: a file as given, "-" as standard input,
// a folder as every .c, .h and .java file (any case) below it in path order,
// leaving out folders whose names start with '.' and not following symlinked
// folders.
std::vector<Input> expand_inputs(const CheckerOptions& options);

Language language_of(const std::string& path);

} // namespace mirutona
