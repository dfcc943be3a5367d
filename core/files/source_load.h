// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/files/file_identity.h"
#include "core/files/file_read.h"
#include "core/result.h"
#include "core/text/source_lines.h"
#include "core/text/text_format.h"

namespace mirutona {

struct LoadError {
    enum class Kind {
        unreadable,     // missing, not a regular file, no permission, too large, ...
        empty,          // no lines
        too_many_lines, // more than max_lines
    };
    Kind kind;
    ReadError read{};      // unreadable: why
    std::size_t lines = 0; // too_many_lines: how many
    bool operator==(Kind k) const { return kind == k; }
};

struct LoadedText {
    SourceLines lines;
    TextFormat format;
    FileIdentity file; // the file as it was read
};

// Reads, decodes and splits a source file for the window, within its limits.
// Nothing is returned unless the whole text could be taken.
Result<LoadedText, LoadError> load_source_file(const std::string& path);

} // namespace mirutona
