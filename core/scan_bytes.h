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

#include "bits.h"

namespace mirutona::scan {

struct ScanState {
    std::int64_t line = 1;
    bool line_ok = true; // no // comment has begun on this line
    bool blk_ok = true;  // outside a /* */ comment; carried from line to line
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
        if (s.line_ok && s.blk_ok && !sink.close(s.line, p + j)) return false;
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

// The events of one block of bytes starting at p[i], as bit masks over it
// (bit k for p[i + k]): "//", "/*" and "*/" starting there, braces, CRs, LFs.
// A block without braces or CRs changes the state only through its last
// marker and its last line break. Returns false on a stop.
template <bool BreakLines, class Sink>
__attribute__((always_inline)) inline bool scan_block(const char* p, std::size_t i, std::size_t avail, char before,
                                                      ScanState& s, Sink& sink, unsigned line_comment,
                                                      unsigned block_open, unsigned block_close, unsigned braces,
                                                      unsigned crs, unsigned lfs)
{
    if (BreakLines && crs != 0) { // CRs: byte by byte
        unsigned mask = line_comment | block_open | block_close | braces | crs | lfs;
        while (mask != 0) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            if (!step<BreakLines>(p, avail, j, before, s, sink)) return false;
        }
        return true;
    }
    if (BreakLines && (lfs & 1u) && (i == 0 ? before : p[i - 1]) == '\r') lfs &= ~1u; // the LF of a CR LF
    // Each brace sees the state its place in the block gives: the last line
    // break before it, the last // after that break, the last /* or */ before
    // it, each falling back to the state the block began with.
    const unsigned markers = block_open | block_close;
    for (unsigned left = braces; left != 0; left &= left - 1) {
        const unsigned at = static_cast<unsigned>(__builtin_ctz(left));
        const unsigned before_it = (1u << at) - 1;
        const unsigned breaks = lfs & before_it;
        const unsigned comments = line_comment & before_it;
        bool line_ok = s.line_ok && comments == 0;
        if (breaks != 0) line_ok = (comments >> bits::highest_bit(breaks)) == 0;
        const unsigned blk = markers & before_it;
        const bool blk_ok = blk != 0 ? ((block_close >> bits::highest_bit(blk)) & 1u) != 0 : s.blk_ok;
        if (!line_ok || !blk_ok) continue;
        const std::int64_t line = s.line + bits::popcount32(breaks);
        if (p[i + at] == '{') {
            sink.open(line, p + i + at);
        } else if (!sink.close(line, p + i + at)) {
            s.line = line;
            return false;
        }
    }
    if (markers != 0) s.blk_ok = (block_close >> bits::highest_bit(markers)) & 1u;
    if (const unsigned ends = lfs | line_comment) s.line_ok = (lfs >> bits::highest_bit(ends)) & 1u;
    s.line += bits::popcount32(lfs);
    return true;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline unsigned bits_of(__m256i v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }

inline const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// Thirty-two bytes at a time, each with the byte after it, so that the comment
// markers are found whole. Scans p[i, ...) while a whole block and the byte
// after it are there and sets i where it stopped; false on a stop.
template <bool BreakLines, class Sink>
__attribute__((target("avx2"))) bool scan_blocks_avx2(const char* p, std::size_t& i, std::size_t n, std::size_t avail,
                                                       char before, ScanState& s, Sink& sink)
{
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i star = _mm256_set1_epi8('*');
    const __m256i lbrace = _mm256_set1_epi8('{');
    const __m256i rbrace = _mm256_set1_epi8('}');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; i + 32 <= n && i + 32 < avail; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const __m256i slash_here = _mm256_cmpeq_epi8(v, slash);
        const __m256i slash_next = _mm256_cmpeq_epi8(next, slash);
        if (!scan_block<BreakLines>(p, i, avail, before, s, sink, bits_of(_mm256_and_si256(slash_here, slash_next)),
                                    bits_of(_mm256_and_si256(slash_here, _mm256_cmpeq_epi8(next, star))),
                                    bits_of(_mm256_and_si256(_mm256_cmpeq_epi8(v, star), slash_next)),
                                    bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, lbrace), _mm256_cmpeq_epi8(v, rbrace))),
                                    BreakLines ? bits_of(_mm256_cmpeq_epi8(v, cr)) : 0u,
                                    BreakLines ? bits_of(_mm256_cmpeq_epi8(v, lf)) : 0u))
            return false;
    }
    return true;
}
#endif

// Scans p[0, n); p[n, avail) is only looked at as what follows. With
// BreakLines, CR and LF end lines; without, they are ordinary characters and
// the caller sets s.line. Returns false on a stop.
template <bool BreakLines, class Sink>
bool scan_bytes(const char* p, std::size_t n, std::size_t avail, char before, ScanState& s, Sink& sink)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (has_avx2 && n >= 64 && !scan_blocks_avx2<BreakLines>(p, i, n, avail, before, s, sink)) return false;
#endif
#ifdef __SSE2__
    // Sixteen bytes at a time, as above.
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i star = _mm_set1_epi8('*');
    const __m128i lbrace = _mm_set1_epi8('{');
    const __m128i rbrace = _mm_set1_epi8('}');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto bits_of = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    for (; i + 16 <= n && i + 16 < avail; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i slash_here = _mm_cmpeq_epi8(v, slash);
        const __m128i slash_next = _mm_cmpeq_epi8(next, slash);
        if (!scan_block<BreakLines>(p, i, avail, before, s, sink, bits_of(_mm_and_si128(slash_here, slash_next)),
                                    bits_of(_mm_and_si128(slash_here, _mm_cmpeq_epi8(next, star))),
                                    bits_of(_mm_and_si128(_mm_cmpeq_epi8(v, star), slash_next)),
                                    bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, lbrace), _mm_cmpeq_epi8(v, rbrace))),
                                    BreakLines ? bits_of(_mm_cmpeq_epi8(v, cr)) : 0u,
                                    BreakLines ? bits_of(_mm_cmpeq_epi8(v, lf)) : 0u))
            return false;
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
    std::int64_t line() const { return state_.line; } // the line the next byte is on

private:
    Sink& sink_;
    ScanState state_;
    bool stopped_ = false;
};

} // namespace mirutona::scan
