// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/check/brace_scan.h"
#include "core/check/scan_rules.h"
#include "core/text/text_format.h"

namespace mirutona {

// A source file checked in passes over its bytes, each in pieces of a fixed
// size: memory stays small whatever the file's size, its lines' lengths or
// its number of braces. Line numbers and columns are 64-bit.

// Bytes read at a time; tests use small pieces to meet every boundary.
inline constexpr std::size_t default_piece_size = std::size_t{1} << 18;
// The same when a thread of its own reads the file (eight pieces in its
// ring): smaller, so that the pieces both threads touch stay in the cache.
inline constexpr std::size_t beside_piece_size = std::size_t{1} << 16;

// How a file's text is read: as the window reads it (see decode_bytes).
struct SourceEncoding {
    TextFormat format;
    bool ascii = false;           // every byte below 0x80
    std::uint64_t text_start = 0; // 3 after a UTF-8 byte order mark
};

struct BracePlace {
    std::int64_t line;
    std::uint64_t offset; // in the file
};

// What one pass over a file finds: enough to say whether it balances, and
// for a second pass to report where it does not.
struct SourceSummary {
    ScanRules rules;
    SourceEncoding encoding;
    std::int64_t lines = 0;
    TextBalance balance;
    std::uint64_t stop_offset = 0; // the '}' that stopped the scan, in the file
    bool bidi = false;             // some bidi control character is in the text
    bool fullwidth = false;        // a full-width look-alike may be in the text (see fullwidth.h); report_problems tells
    // Where the open braces are, when they were few enough to keep.
    std::optional<std::vector<BracePlace>> open_places;
};

} // namespace mirutona
