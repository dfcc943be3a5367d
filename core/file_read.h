#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "result.h"

namespace mirutona {

struct ReadError {
    enum class Code {
        cannot_open,  // missing, no permission, a path through a non-folder, ...
        not_regular,  // a folder, FIFO, device or socket: never read, so nothing can hang
        cannot_read,
        too_large,
    };
    Code code;
    int sys_errno = 0; // the C library's errno, where one applies
};

// Reads a whole regular file. Anything else is refused before a byte is read.
Result<std::string, ReadError> read_regular_file(const std::string& path,
                                                 std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// A short English description for command-line messages.
std::string describe(const ReadError& error);

} // namespace mirutona
