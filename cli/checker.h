// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>

#include "options.h"

namespace mirutona {

enum ExitStatus {
    exit_balanced = 0,
    exit_unbalanced = 1,
    exit_trouble = 2, // a file could not be read, output failed, or the command line was wrong
};

// Standard input is kept whole, to be read more than once like a file, but
// never beyond this: no editor buffer is that long, and a pipe that goes on
// for ever must not fill memory. The language server holds documents to it too.
inline constexpr std::size_t most_stdin_bytes = std::size_t{64} << 20;

// Checks every input and writes the output in the chosen format to `out`, the
// reasons a file could not be read to `err`. Files are read on every core at
// once; the output comes in the order of the inputs. Returns the exit status.
int run_checker(const CheckerOptions& options, std::FILE* out, std::FILE* err);

} // namespace mirutona
