// SPDX-License-Identifier: MIT
#include "core/text/bidi.h"

#include <cstdio>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirutona {

bool is_bidi_control(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

namespace {

// Whether the UTF-8 bytes at p (with room for three) are a bidi control character.
bool bidi_at(const unsigned char* p, std::size_t room)
{
    if (p[0] == 0xD8) return room >= 2 && p[1] == 0x9C;                                      // U+061C
    if (room < 3) return false;
    if (p[1] == 0x80) return p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xAA && p[2] <= 0xAE); // U+200E, U+200F, U+202A-U+202E
    return p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9;                                      // U+2066-U+2069
}

} // namespace

std::size_t find_bidi_control(const char* p, std::size_t from, std::size_t n, std::size_t avail)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i e2 = _mm_set1_epi8(static_cast<char>(0xE2));
    const __m128i d8 = _mm_set1_epi8(static_cast<char>(0xD8));
    for (; i + 16 <= n; i += 16) {
        // ASCII, most of any source, sixty-four bytes at a time.
        while (i + 64 <= n) {
            const auto* q = reinterpret_cast<const __m128i*>(p + i);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                             _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
            if (_mm_movemask_epi8(any) != 0) break;
            i += 64;
        }
        if (i + 16 > n) break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, e2), _mm_cmpeq_epi8(v, d8))));
        while (hits != 0) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(hits));
            if (bidi_at(u + j, avail - j)) return j;
            hits &= hits - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if ((u[i] == 0xE2 || u[i] == 0xD8) && bidi_at(u + i, avail - i)) return i;
    }
    return n;
}

std::string code_point_name(char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

const char* bidi_control_name(char32_t c)
{
    switch (c) {
    case 0x061C: return "ARABIC LETTER MARK (ALM)";
    case 0x200E: return "LEFT-TO-RIGHT MARK (LRM)";
    case 0x200F: return "RIGHT-TO-LEFT MARK (RLM)";
    case 0x202A: return "LEFT-TO-RIGHT EMBEDDING (LRE)";
    case 0x202B: return "RIGHT-TO-LEFT EMBEDDING (RLE)";
    case 0x202C: return "POP DIRECTIONAL FORMATTING (PDF)";
    case 0x202D: return "LEFT-TO-RIGHT OVERRIDE (LRO)";
    case 0x202E: return "RIGHT-TO-LEFT OVERRIDE (RLO)";
    case 0x2066: return "LEFT-TO-RIGHT ISOLATE (LRI)";
    case 0x2067: return "RIGHT-TO-LEFT ISOLATE (RLI)";
    case 0x2068: return "FIRST STRONG ISOLATE (FSI)";
    case 0x2069: return "POP DIRECTIONAL ISOLATE (PDI)";
    default: return "";
    }
}

} // namespace mirutona
