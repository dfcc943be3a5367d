#pragma once

#include <cstddef>
#include <string>

#include "brace_scan.h"
#include "file_read.h"
#include "result.h"

namespace mirutona {

// Checks a file's braces while reading it in pieces of `piece_size` bytes:
// memory stays small whatever the file's size. The result is that of
// check_text on the file's decoded text. A file that turns out to be code
// page 932 is read a second time, decoding it.
Result<Balance, ReadError> check_file(const std::string& path, std::size_t piece_size = std::size_t{1} << 18);

} // namespace mirutona
