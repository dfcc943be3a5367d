// SPDX-License-Identifier: MIT
// Decoding UTF-8: characters, their starts, lossy text.
#include "core/text/utf8.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirutona {

namespace utf8 {

Seq classify(std::string_view s, std::size_t i, std::size_t& len)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t need;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    len = 1;
    if (b < 0x80) {
        return Seq::complete;
    } else if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        return Seq::invalid;
    }
    for (std::size_t k = 1; k <= need; ++k, ++len) {
        if (i + k >= s.size()) return Seq::incomplete;
        const unsigned char c = byte(i + k);
        if (c < lower || c > upper) return Seq::invalid;
        lower = 0x80;
        upper = 0xBF;
    }
    return Seq::complete;
}

} // namespace utf8

using utf8::classify;
using utf8::Seq;

LossyText decode_utf8_lossy(std::string_view s)
{
    LossyText out;
    out.text.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        if (classify(s, i, len) == Seq::complete) {
            out.text.append(s.substr(i, len));
        } else { // one U+FFFD for the maximal ill-formed subsequence
            out.text.append(replacement_char);
            out.replaced = true;
        }
        i += len;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t decode_char(std::string_view s, std::size_t i, std::size_t& len)
{
    if (classify(s, i, len) != Seq::complete) return 0xFFFD;
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (len) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

std::size_t utf8_char_start_before(std::string_view s, std::size_t at)
{
    for (std::size_t back = 0; back < 4 && back <= at; ++back) {
        const std::size_t i = at - back;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            std::size_t len = 0;
            classify(s, i, len);
            // What starts at i (a character, or one ill-formed part) must reach past `at` to cover it.
            return back == 0 || i + len > at ? i : at;
        }
    }
    return at;
}

std::size_t count_chars(std::string_view utf8)
{
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    std::size_t n = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i top_two = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
    for (; i + 16 <= utf8.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
        const auto cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top_two), continuation)));
        n += 16 - static_cast<std::size_t>(__builtin_popcount(cont));
    }
#endif
    for (; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace mirutona
