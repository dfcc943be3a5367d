// SPDX-License-Identifier: MIT
#pragma once

// The brace scan over bytes, shared by every scan of the window's rules.
// A sink receives the braces found outside comments:
//     void open(std::int64_t line, const char* at);
//     bool close(std::int64_t line, const char* at); // false: no partner, the scan stops
// where `at` points at the brace.

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif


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

template <bool BreakLines>
inline bool interesting(char c)
{
    return c == '/' || c == '*' || c == '{' || c == '}' || (BreakLines && (c == '\n' || c == '\r'));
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

// Scans whole blocks from p[at] while a block is new (at + 64 <= n), the block
// after it can be looked at (at + 128 <= avail) and there is room for a
// block's braces; returns where it stopped. It calls nothing, so that what it
// works with stays in registers.
#define MIRUTONA_BLOCK_LOOP(LOAD)                                                                  \
    BlockState st = state; /* a copy the event stores cannot alias */                              \
    BraceEvent* out = events;                                                                      \
    BlockBits cur = LOAD(p + at);                                                                  \
    while (at + 64 <= n && at + 128 <= avail && out <= limit) {                                    \
        const BlockBits next = LOAD(p + at + 64);                                                  \
        out = block_events<BreakLines>(p + at, cur, next.slash & 1, next.star & 1, st, out);      \
        cur = next;                                                                                \
        at += 64;                                                                                  \
    }                                                                                              \
    state = st;                                                                                    \
    events = out;                                                                                  \
    return at

// The ways to find the bytes of a block, from byte by byte to one compare
// for all 64; the best the processor has is chosen at start.
enum class Isa { bytes, sse2, avx2, avx512 };

inline Isa best_isa()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) return Isa::avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Isa::avx2;
    return Isa::sse2;
#elif defined(__SSE2__)
    return Isa::sse2;
#else
    return Isa::bytes;
#endif
}

// The way the scans use; tests set a lesser one to compare them all.
inline Isa active_isa = best_isa();

#if defined(__x86_64__)

// One compare a mask for the 64 bytes.
__attribute__((target("avx512bw,avx512f"), always_inline)) inline BlockBits load_avx512(const char* p)
{
    const __m512i v = _mm512_loadu_si512(p);
    BlockBits b;
    b.slash = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('/'));
    b.star = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('*'));
    // '{' is 0x7B and '}' 0x7D: the bytes that minus 0x7B are 0 but for bit 1.
    b.brace = _mm512_testn_epi8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('{')), _mm512_set1_epi8(~2));
    b.cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    b.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    return b;
}

template <bool BreakLines>
__attribute__((target("avx512bw,avx512f,popcnt,lzcnt,bmi"), noinline)) std::size_t
scan_chunk_avx512(const char* p, std::size_t at, std::size_t n, std::size_t avail, BlockState& state, BraceEvent*& events,
                  const BraceEvent* limit)
{
    MIRUTONA_BLOCK_LOOP(load_avx512);
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits(__m256i low, __m256i high)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low))
           | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t mask_of(__m256i v, __m256i w, char c)
{
    const __m256i x = _mm256_set1_epi8(c);
    return bits(_mm256_cmpeq_epi8(v, x), _mm256_cmpeq_epi8(w, x));
}

// Two compares a mask for the 64 bytes.
__attribute__((target("avx2"), always_inline)) inline BlockBits load_avx2(const char* p)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // '{' is 0x7B and '}' 0x7D: the bytes that minus 0x7B are 0 but for bit 1.
    const __m256i lbrace = _mm256_set1_epi8('{');
    const __m256i not_bit_1 = _mm256_set1_epi8(~2);
    const __m256i zero = _mm256_setzero_si256();
    const std::uint64_t brace = bits(_mm256_cmpeq_epi8(_mm256_and_si256(_mm256_sub_epi8(v, lbrace), not_bit_1), zero),
                                     _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_sub_epi8(w, lbrace), not_bit_1), zero));
    return BlockBits{mask_of(v, w, '/'), mask_of(v, w, '*'), brace, mask_of(v, w, '\r'), mask_of(v, w, '\n')};
}

template <bool BreakLines>
__attribute__((target("avx2,popcnt,lzcnt,bmi"), noinline)) std::size_t
scan_chunk_avx2(const char* p, std::size_t at, std::size_t n, std::size_t avail, BlockState& state, BraceEvent*& events,
                const BraceEvent* limit)
{
    MIRUTONA_BLOCK_LOOP(load_avx2);
}
#endif

#ifdef __SSE2__
// Four compares a mask for the 64 bytes, which every x86-64 processor can.
inline BlockBits load_sse2(const char* p)
{
    BlockBits b;
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        const auto mask = [&](char c) {
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
                   << (16 * q);
        };
        b.slash |= mask('/');
        b.star |= mask('*');
        b.brace |= mask('{') | mask('}');
        b.cr |= mask('\r');
        b.lf |= mask('\n');
    }
    return b;
}

template <bool BreakLines>
__attribute__((noinline)) std::size_t scan_chunk_sse2(const char* p, std::size_t at, std::size_t n, std::size_t avail,
                                                      BlockState& state, BraceEvent*& events, const BraceEvent* limit)
{
    MIRUTONA_BLOCK_LOOP(load_sse2);
}
#endif

#undef MIRUTONA_BLOCK_LOOP

// Scans p[0, n); p[n, avail) is only looked at as what follows. With
// BreakLines, CR and LF end lines; without, they are ordinary characters and
// the caller sets s.line. Returns false on a stop.
template <bool BreakLines, class Sink>
bool scan_bytes(const char* p, std::size_t n, std::size_t avail, char before, ScanState& s, Sink& sink)
{
    std::size_t i = 0;
#if defined(__x86_64__) || defined(__SSE2__)
    if (n >= 64 && avail >= 128 && active_isa != Isa::bytes) {
        BlockState st{s.line_ok, s.blk_ok, s.line, std::uint64_t{before == '\r'}};
        BraceEvent events[event_room + 1];
        const BraceEvent* limit = events + event_room - 64;
        while (true) {
            BraceEvent* out = events;
#if defined(__x86_64__)
            const std::size_t at = active_isa == Isa::avx512 ? scan_chunk_avx512<BreakLines>(p, i, n, avail, st, out, limit)
                                   : active_isa == Isa::avx2 ? scan_chunk_avx2<BreakLines>(p, i, n, avail, st, out, limit)
                                                             : scan_chunk_sse2<BreakLines>(p, i, n, avail, st, out, limit);
#else
            const std::size_t at = scan_chunk_sse2<BreakLines>(p, i, n, avail, st, out, limit);
#endif
            if (const BraceEvent* stop = hand_all(sink, events, out); stop != out) {
                s.line = stop->line;
                s.stop_at = stop->at;
                return false;
            }
            const bool full = out > limit;
            i = at;
            if (!full) break;
        }
        s.line_ok = st.line_ok;
        s.blk_ok = st.blk_ok;
        s.line = st.line;
    }
#endif
    for (; i < n; ++i) {
        if (interesting<BreakLines>(p[i]) && !step<BreakLines>(p, avail, i, before, s, sink)) return false;
    }
    return true;
}

// The scan over a text that comes in pieces (see PieceReader): p[0, n) are
// new, p[n, avail) only follow them.
template <class Sink>
class WindowScanner {
public:
    explicit WindowScanner(Sink& sink, std::int64_t first_line = 1) : sink_(sink) { state_.line = first_line; }

    // Returns false once the scan has stopped at a '}' without partner.
    bool feed(const char* p, std::size_t n, std::size_t avail, char before)
    {
        if (!stopped_) stopped_ = !scan_bytes<true>(p, n, avail, before, state_, sink_);
        return !stopped_;
    }
    bool stopped() const { return stopped_; }
    const char* stop_at() const { return state_.stop_at; } // the '}' it stopped at
    std::int64_t line() const { return state_.line; } // the line the next byte is on

private:
    Sink& sink_;
    ScanState state_;
    bool stopped_ = false;
};

} // namespace mirutona::scan
