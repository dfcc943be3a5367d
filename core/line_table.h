#pragma once

#include <string>
#include "source_lines.h"
#include "text_format.h"

namespace mirutona {

// The loaded text as the window holds it.
struct LineTable {
    SourceLines src_line;   // UTF-8, without line breaks; line r is src_line[r - 1]
    std::string src_path;   // the file the text was read from; empty otherwise
    TextFormat format;      // how that file stores the text
    bool chk_done = false;  // a check has started since the last load

    int line_cnt() const { return static_cast<int>(src_line.size()); }
};

} // namespace mirutona
