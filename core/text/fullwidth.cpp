// SPDX-License-Identifier: MIT
#include "core/text/fullwidth.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirutona {

bool is_fullwidth_brace(char32_t c) { return c == fullwidth_open || c == fullwidth_close; }

char ascii_brace_of(char32_t c) { return c == fullwidth_open ? '{' : c == fullwidth_close ? '}' : '\0'; }

const char* fullwidth_name(char32_t c)
{
    switch (c) {
    case fullwidth_open: return "FULLWIDTH LEFT CURLY BRACKET";
    case fullwidth_close: return "FULLWIDTH RIGHT CURLY BRACKET";
    case ideographic_space: return "IDEOGRAPHIC SPACE";
    default: return "";
    }
}

namespace {

// Whether the bytes at p, with `room` of them readable, are one of the characters.
bool utf8_at(const unsigned char* p, std::size_t room)
{
    if (room < 3) return false;
    if (p[0] == 0xEF) return p[1] == 0xBD && (p[2] == 0x9B || p[2] == 0x9D);
    return p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80;
}

bool cp932_at(const unsigned char* p, std::size_t room)
{
    return room >= 2 && p[0] == 0x81 && (p[1] == 0x6F || p[1] == 0x70 || p[1] == 0x40);
}

#ifdef __SSE2__
// Bit k: the bytes from p[k] are one of the characters in UTF-8 (p[0, 18) readable).
unsigned utf8_hits(const char* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const auto eq = [](__m128i v, int x) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(x))); };
    const __m128i brace = _mm_and_si128(_mm_and_si128(eq(a, 0xEF), eq(b, 0xBD)), _mm_or_si128(eq(c, 0x9B), eq(c, 0x9D)));
    const __m128i space = _mm_and_si128(_mm_and_si128(eq(a, 0xE3), eq(b, 0x80)), eq(c, 0x80));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(brace, space)));
}

// The same in code page 932 (p[0, 17) readable).
unsigned cp932_hits(const char* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const auto eq = [](__m128i v, int x) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(x))); };
    const __m128i second = _mm_or_si128(_mm_or_si128(eq(b, 0x6F), eq(b, 0x70)), eq(b, 0x40));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(eq(a, 0x81), second)));
}

// Whether the 64 bytes at p are all ASCII.
bool ascii64(const char* p)
{
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                     _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    return _mm_movemask_epi8(any) == 0;
}
#endif

#if defined(__x86_64__)
const bool has_avx2 = __builtin_cpu_supports("avx2");

// Code page 932 thirty-two bytes at a time from p[i]: the place of the first
// 81 40, 81 6F or 81 70 (and `found`), or where the blocks that fit before n
// end (p[i, n + 1) readable).
__attribute__((target("avx2"))) std::size_t cp932_avx2(const char* p, std::size_t i, std::size_t n, bool& found)
{
    const __m256i lead = _mm256_set1_epi8(static_cast<char>(0x81));
    const __m256i at = _mm256_set1_epi8(0x40);
    const __m256i open = _mm256_set1_epi8(0x6F);
    const __m256i close = _mm256_set1_epi8(0x70);
    // No branch on ASCII blocks: in Japanese text they alternate with the
    // others too often to be guessed, and a wrong guess costs more than the compares.
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const __m256i second = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, at), _mm256_cmpeq_epi8(b, open)),
                                               _mm256_cmpeq_epi8(b, close));
        const auto hits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, lead), second)));
        if (hits != 0) {
            found = true;
            return i + static_cast<std::size_t>(__builtin_ctz(hits));
        }
    }
    return i;
}
#endif

} // namespace

std::size_t find_fullwidth(const char* p, std::size_t from, std::size_t n, std::size_t avail, bool cp932)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::size_t i = from;
#if defined(__x86_64__)
    if (cp932 && has_avx2 && i + 33 <= avail) {
        bool found = false;
        i = cp932_avx2(p, i, std::min(n, avail - 1), found); // each block reads one byte past it
        if (found) return i;
    }
#endif
#ifdef __SSE2__
    // Each block of 16 reads two bytes past it.
    for (; i + 18 <= avail && i + 16 <= n; i += 16) {
        // ASCII, most of any source, sixty-four bytes at a time.
        while (i + 66 <= avail && i + 64 <= n && ascii64(p + i)) i += 64;
        if (i + 18 > avail || i + 16 > n) break;
        const unsigned hits = cp932 ? cp932_hits(p + i) : utf8_hits(p + i);
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    for (; i < n; ++i) {
        if (cp932 ? cp932_at(u + i, avail - i) : utf8_at(u + i, avail - i)) return i;
    }
    return n;
}

char32_t fullwidth_at(const char* p, bool cp932, std::size_t& len)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (cp932) {
        len = 2;
        return u[1] == 0x6F ? fullwidth_open : u[1] == 0x70 ? fullwidth_close : ideographic_space;
    }
    len = 3;
    if (u[0] == 0xE3) return ideographic_space;
    return u[2] == 0x9B ? fullwidth_open : fullwidth_close;
}

} // namespace mirutona
