// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/files/file_identity.h"
#include "core/text/source_lines.h"
#include "core/text/text_format.h"

namespace mirutona {

// The loaded text as the window holds it.
struct LineTable {
    SourceLines src_line;   // UTF-8, without line breaks; line r is src_line[r - 1]
    std::string src_path;   // the file the text was read from, as bytes; empty otherwise
    FileIdentity src_file;  // that file as it was read or last saved
    TextFormat format;      // how that file stores the text
    bool chk_done = false;  // a check has started since the last load
    bool corrected = false; // a line was corrected since the last load or save

    int line_cnt() const { return static_cast<int>(src_line.size()); }
};

} // namespace mirutona
