// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/check/literal_scan.h"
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
// with the folders below it that cannot be read among them, leaving out
// folders whose names start with '.' and not following symlinked folders. A
// symlink counts as what it leads to; one that leads nowhere is an error as
// it would be when named. A folder with no such file at all is an error of
// its own (no_sources_text): a path in a CI script that matches nothing must
// not pass.
std::vector<Input> expand_inputs(const CheckerOptions& options);

// The same inputs in the same order, each handed to `found` as soon as the
// walk reaches it, so that checking can begin while the walk goes on.
void walk_inputs(const CheckerOptions& options, const std::function<void(Input)>& found);

extern const char no_sources_text[];

// Whether a command-line input names a folder.
bool is_folder(const std::string& arg);

Language language_of(const std::string& path);
// Whether a name ends in .c, .h or .java, in any case.
bool is_source_name(const std::string& name);

} // namespace mirutona
