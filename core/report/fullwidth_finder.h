// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/files/piece_reader.h"
#include "core/report/source_pass.h"
#include "core/report/source_summary.h"

namespace mirutona::source {

// Finds the full-width look-alikes (see fullwidth.h) of a text's pieces that
// a compiler would meet: braces outside comments (and literals, when they are
// read) and ideographic spaces in a line's indentation. Whether a place is in
// a comment is left to a scan of its own over a copy of each piece in which
// every such character starts with a '{': the places where it counts a brace
// are the ones.
class FullwidthFinder {
public:
    struct Found {
        std::size_t offset; // in the piece
        char32_t c;
        bool counted = false; // outside comments (and literals)
    };

    FullwidthFinder(const SourceEncoding& encoding, const ScanRules& rules);
    FullwidthFinder(const FullwidthFinder&) = delete;
    FullwidthFinder& operator=(const FullwidthFinder&) = delete;

    // Those of the piece, in order; every piece of the text comes here, in order.
    const std::vector<Found>& piece(const Piece& p);

    // Sink of the scan.
    void open(std::int64_t line, const char* at);
    bool close(std::int64_t, const char*) { return true; }

private:
    bool in_indent(const unsigned char* u, std::size_t at) const;

    bool cp932_;
    ScanRules rules_;
    RuleScanner<FullwidthFinder> scanner_;
    std::vector<Found> found_;
    std::vector<char> copy_;
    std::size_t next_ = 0;
    bool indent_at_start_ = true; // the piece starts in a line's indentation
};

} // namespace mirutona::source
