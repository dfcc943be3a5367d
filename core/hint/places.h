// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/blocks.h"
#include "core/hint/hint_note.h"
#include "core/hint/hint_input.h"

namespace mirutona::hint {

// A place where a brace may have been lost.
struct Place {
    char brace;
    std::int64_t line;  // '}': before the line's first character of code; '{': after its last
    std::size_t byte;   // of that place in the line
    std::int64_t gap;   // braces that count before it: places with the same gap are one
    int opener = 0;     // '{': the indentation of the statement it opens a block for
    bool at_end = false; // '}' after the last line
    bool flat = false;    // '{': for a namespace or extern "C"
    std::size_t before_brace = no_brace; // '{': before this brace of the line, not after it
    bool extra = false;   // '}': the line's brace at `byte` is one too many, not one lost
    bool clear = false;   // extra: no head above at its indentation could have lost a '{' it closes
    bool initializer = false; // '{': after "… =" whose items a "};" that closes nothing ends
    bool half_step = false; // '{': at the end of a head whose block, as the text writes blocks, would close deeper than a '}' too many there
    // '}': the note names the first line of the statement that this line
    // goes on with (a type line above a function's head), where the brace
    // goes; it is tried here, where the blocks read best.
    std::int64_t shown_line = 0;
    std::size_t shown_byte = 0;

    std::int64_t note_line() const { return shown_line ? shown_line : line; }
    std::size_t note_byte() const { return shown_line ? shown_byte : byte; }
};

struct FirstReading {
    bool readable = true;
    bool quiet = true;    // no literal or "#if" branch took part in the count (Unseen::quiet)
    std::int64_t lines = 0;
    std::int64_t last_code_line = 0;
    std::size_t last_code_end = 0;
    std::int64_t braces = 0;
    std::int64_t depth = 0;
    std::int64_t unpaired = 0;
    std::int64_t judged = 0;
    bool unindented = false; // blocks have lines of their own, none of them indented
    bool indented = false;   // a block's lines deeper than its opener (or, after a '}' too many as its first line, the lines it left)
    int tab = 8; // the tab width the text's indentation agrees with best (8, 4 or 2)
    bool directive_braces = false; // a preprocessor line (a macro's definition) holds braces that count
    // The lines of "}" or "};" alone the text ends with (namespaces and
    // classes closed one after the other): the first, how many, and the one
    // line of blanks between two of them (0 for none, -1 for more).
    std::int64_t closing_run = 0;
    int closers = 0;
    std::int64_t run_blank = 0;
    int flat_heads = 0;          // namespace and extern "C" heads
    bool heads_together = true;  // each right after the one before (none closed between)
    std::vector<Place> closes; // since the text last came back to depth 0
    std::vector<Place> opens;  // before the first '}' without partner
    std::vector<Place> extras; // '}' alone on a line that may be one too many, up to the first without partner
    std::optional<BraceHint> explained; // an imbalance the compiler never sees ("#if" branches, literals); `at.byte`: bytes before it
};

// Reads the text once, following its blocks, and gathers the places where a
// brace may have been lost.
// `tab`: the columns a tab counts to.
FirstReading read_first(const ScanRules& rules, const ReadHintLines& read, int tab = 8);

} // namespace mirutona::hint
