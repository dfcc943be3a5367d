// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

enum class Encoding {
    cp932, // the system's ANSI code page; pure ASCII counts as this too
    utf8,
};

enum class LineBreak {
    crlf,
    lf,
    cr,
};

// How a text was stored in its file, so that it can be written back the same way.
struct TextFormat {
    Encoding encoding = Encoding::cp932;
    bool bom = false;      // UTF-8 only: the file started with a byte order mark
    bool writable = true;  // false when the file's bytes could not be decoded exactly
    LineBreak line_break = LineBreak::crlf; // the break written after each line
    bool last_break = true; // the last line ends in a break too
};

} // namespace mirutona
