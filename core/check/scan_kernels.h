// SPDX-License-Identifier: MIT
#pragma once

// The ways to find the bytes of a block of 64, one for each kind of
// processor, all around the same loop over blocks (see block_scan.h).

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/check/block_scan.h"

namespace mirutona::scan {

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

} // namespace mirutona::scan
