// SPDX-License-Identifier: MIT
#pragma once

// The brace scan's steps, shared by every way of finding the bytes (see
// scan_kernels.h): a byte at a time, and a block of 64 bytes at a time from
// the bit masks of the bytes it cares about.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirutona::scan {

struct ScanState {
    std::int64_t line = 1;
    bool line_ok = true; // no // comment has begun on this line
    bool blk_ok = true;  // outside a /* */ comment; carried from line to line
    const char* stop_at = nullptr; // the '}' the scan stopped at
};

// Acts on the byte at p[j], which is one the scan cares about. p[j + 1] may
// be read when j + 1 < avail; `before` stands for p[j - 1] when j == 0.
// Returns false when a '}' found no partner.
template <bool BreakLines, class Sink>
inline bool step(const char* p, std::size_t avail, std::size_t j, char before, ScanState& s, Sink& sink)
{
    switch (p[j]) {
    case '/':
        if (j + 1 < avail) {
            if (p[j + 1] == '/') s.line_ok = false;
            else if (p[j + 1] == '*') s.blk_ok = false;
        }
        break;
    case '*':
        if (j + 1 < avail && p[j + 1] == '/') s.blk_ok = true;
        break;
    case '{':
        if (s.line_ok && s.blk_ok) sink.open(s.line, p + j);
        break;
    case '}':
        if (s.line_ok && s.blk_ok && !sink.close(s.line, p + j)) {
            s.stop_at = p + j;
            return false;
        }
        break;
    case '\r':
        if (BreakLines) {
            ++s.line;
            s.line_ok = true;
        }
        break;
    case '\n':
        if (BreakLines) {
            if ((j == 0 ? before : p[j - 1]) != '\r') ++s.line; // the LF of a CR LF was counted with its CR
            s.line_ok = true;
        }
        break;
    default:
        break;
    }
    return true;
}

// The bytes `step` acts on, one flag each: one look per byte where a text
// is too short for the blocks (a line of its own, the end of a piece).
template <bool BreakLines>
inline constexpr auto interesting_bytes = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'/', '*', '{', '}'}) table[c] = true;
    if (BreakLines) table['\n'] = table['\r'] = true;
    return table;
}();

template <bool BreakLines>
inline bool interesting(char c)
{
    return interesting_bytes<BreakLines>[static_cast<unsigned char>(c)];
}

// The bytes of a block of 64 that the scan cares about, as bit masks (bit k
// for the block's byte k).
struct BlockBits {
    std::uint64_t slash = 0;
    std::uint64_t star = 0;
    std::uint64_t brace = 0; // '{' or '}'
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
};

// For every bit k of a block: whether the last of `events` at or before k is
// one of `kind` (which they include); `initial` (0 or 1) where none is. Each
// event of the kind fills the places from it up to the next event of the
// other kind, by a borrow that runs from it to that event. Bit 63 is the
// state after the block.
__attribute__((always_inline)) inline std::uint64_t last_is(std::uint64_t events, std::uint64_t kind, std::uint64_t initial)
{
    const std::uint64_t other = events & ~kind;
    const std::uint64_t fill = (((other - kind) ^ other) | kind) & ~other;
    return fill | (((other & (0 - other)) - 1) & (0 - initial)); // and up to the first event of the other kind
}

// Hands a brace to the sink: through brace(line, at, open) when the sink has
// it (a sink can then do without a branch on the kind), else open or close.
template <class Sink>
__attribute__((always_inline)) inline bool hand_over(Sink& sink, std::int64_t line, const char* at, bool open)
{
    if constexpr (requires { sink.brace(line, at, open); }) {
        return sink.brace(line, at, open);
    } else {
        if (open) {
            sink.open(line, at);
            return true;
        }
        return sink.close(line, at);
    }
}

// A brace the scan counts, on its way to the sink.
struct BraceEvent {
    const char* at;
    std::int64_t line;
};

// The braces of many blocks are gathered, then handed to the sink in one run:
// how many braces a block holds then decides no branch per block, and the
// loop over the blocks calls nothing.
inline constexpr std::size_t event_room = 1024;

// Returns the event at which the sink stopped the scan, or `to`.
template <class Sink>
__attribute__((always_inline)) inline const BraceEvent* hand_all(Sink& sink, const BraceEvent* from, const BraceEvent* to)
{
    for (; from != to; ++from) {
        if (!hand_over(sink, from->line, from->at, *from->at == '{')) return from;
    }
    return to;
}

// The scan's state between blocks, in words (the flags are 0 or 1).
struct BlockState {
    std::uint64_t line_ok;
    std::uint64_t blk_ok;
    std::int64_t line;
    std::uint64_t prev_cr; // the byte before the block is a CR
};

// Applies a block of 64 bytes to the state and appends the braces it counts to
// `out`; returns the new end. `next_slash` and `next_star` tell whether the
// byte after the block is a '/' or a '*', so that markers are found whole.
// Each brace sees the state its place in the block gives: it counts unless the
// last of the line breaks and //s before it is a //, or the last of the /*s
// and */s before it is a /*, each falling back to the state the block began with.
template <bool BreakLines>
__attribute__((always_inline)) inline BraceEvent* block_events(const char* block, const BlockBits& b, std::uint64_t next_slash,
                                                               std::uint64_t next_star, BlockState& s, BraceEvent* out)
{
    const std::uint64_t slash_after = (b.slash >> 1) | (next_slash << 63);
    const std::uint64_t line_comment = b.slash & slash_after;
    const std::uint64_t block_open = b.slash & ((b.star >> 1) | (next_star << 63));
    const std::uint64_t block_close = b.star & slash_after;
    const std::uint64_t markers = block_open | block_close;
    // A CR ends a line, and so does an LF unless it follows a CR.
    const std::uint64_t breaks = BreakLines ? b.cr | (b.lf & ~((b.cr << 1) | s.prev_cr)) : 0;
    const std::uint64_t ends = breaks | line_comment;
    // In a comment at or after each place; a brace is in one when the place before it is.
    const std::uint64_t in_line_comment = last_is(ends, line_comment, s.line_ok ^ 1);
    const std::uint64_t in_block_comment = last_is(markers, block_open, s.blk_ok ^ 1);
    const std::uint64_t in_comment = ((in_line_comment | in_block_comment) << 1) | ((s.line_ok & s.blk_ok) ^ 1);
    const std::uint64_t counted = b.brace & ~in_comment;
    // Most blocks count no brace or one: one place is written whatever the
    // count, the others (fewer) one by one.
    const int count = __builtin_popcountll(counted);
    std::uint64_t left = counted;
    const auto put = [&](BraceEvent& e) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(left | std::uint64_t{1} << 63));
        e.at = block + at;
        e.line = s.line + __builtin_popcountll(breaks & ((std::uint64_t{1} << at) - 1));
        left &= left - 1;
    };
    put(out[0]);
    if (count > 1) {
        for (int k = 1; k < count; ++k) put(out[k]);
    }
    s.blk_ok = (in_block_comment >> 63) ^ 1;
    s.line_ok = (in_line_comment >> 63) ^ 1;
    s.line += __builtin_popcountll(breaks);
    s.prev_cr = b.cr >> 63;
    return out + count;
}

} // namespace mirutona::scan
