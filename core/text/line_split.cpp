// SPDX-License-Identifier: MIT
#include "core/text/line_split.h"

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/bits.h"
#include "core/limits.h"
#include "core/text/utf8.h"

namespace mirutona {

#if defined(__x86_64__)
namespace {

const bool has_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");

__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits64(__m256i low, __m256i high)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low))
           | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// The breaks of s[i, n) sixty-four bytes at a time, while whole blocks fit;
// s[i - 1] is readable. Advances i past the blocks.
__attribute__((target("avx2,popcnt"))) std::size_t count_breaks_avx2(const char* s, std::size_t& i, std::size_t n)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::uint64_t prev_cr = s[i - 1] == '\r';
    std::size_t breaks = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
        const std::uint64_t crs = bits64(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(w, cr));
        const std::uint64_t lfs = bits64(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(w, lf));
        breaks += static_cast<std::size_t>(__builtin_popcountll(crs) + __builtin_popcountll(lfs & ~((crs << 1) | prev_cr)));
        prev_cr = crs >> 63;
    }
    return breaks;
}

} // namespace
#endif

std::size_t count_breaks(std::string_view s, char before)
{
    // Every CR is a break, and every LF that does not follow a CR.
    if (s.empty()) return 0;
    std::size_t breaks = s[0] == '\r' || (s[0] == '\n' && before != '\r') ? 1 : 0;
    std::size_t i = 1; // each block below looks at the byte before it
#if defined(__x86_64__)
    if (has_avx2) breaks += count_breaks_avx2(s.data(), i, s.size());
#endif
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i - 1));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lone_lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(prev, cr), _mm_cmpeq_epi8(v, lf))));
        breaks += static_cast<std::size_t>(bits::popcount16(crs) + bits::popcount16(lone_lfs));
    }
#endif
    for (; i < s.size(); ++i) {
        if (s[i] == '\r' || (s[i] == '\n' && s[i - 1] != '\r')) ++breaks;
    }
    return breaks;
}

std::size_t count_lines(std::string_view s)
{
    if (s.empty()) return 0;
    const char last = s.back();
    return count_breaks(s, '\0') + ((last == '\n' || last == '\r') ? 0 : 1);
}

LineBreak LineBreaks::most_used() const
{
    if (lf > crlf && lf > cr) return LineBreak::lf;
    if (cr > crlf && cr > lf) return LineBreak::cr;
    return LineBreak::crlf;
}

LineBreaks count_line_breaks(std::string_view s)
{
    // CRs and LFs by position, and the LFs that close a CR LF pair; a CR LF
    // counts as neither lone kind.
    LineBreaks b;
    if (s.empty()) return b;
    std::size_t crs = s[0] == '\r' ? 1 : 0;
    std::size_t lfs = s[0] == '\n' ? 1 : 0;
    std::size_t pairs = 0;
    std::size_t i = 1; // each block below looks at the byte before it
#ifdef __SSE2__
    // Counted in bytes of three vectors, each byte for its place, summed up
    // before a byte can overflow.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&zero](__m128i counts) {
        const __m128i halves = _mm_sad_epu8(counts, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) + static_cast<std::size_t>(_mm_extract_epi16(halves, 4));
    };
    while (i + 16 <= s.size()) {
        __m128i crs_here = zero;
        __m128i lfs_here = zero;
        __m128i pairs_here = zero;
        for (int k = 0; k < 255 && i + 16 <= s.size(); ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i - 1));
            const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
            crs_here = _mm_sub_epi8(crs_here, _mm_cmpeq_epi8(v, cr));
            lfs_here = _mm_sub_epi8(lfs_here, is_lf);
            pairs_here = _mm_sub_epi8(pairs_here, _mm_and_si128(_mm_cmpeq_epi8(prev, cr), is_lf));
        }
        crs += sum(crs_here);
        lfs += sum(lfs_here);
        pairs += sum(pairs_here);
    }
#endif
    for (; i < s.size(); ++i) {
        crs += s[i] == '\r';
        lfs += s[i] == '\n';
        pairs += s[i] == '\n' && s[i - 1] == '\r';
    }
    b.crlf = pairs;
    b.cr = crs - pairs;
    b.lf = lfs - pairs;
    b.last_break = s.back() == '\n' || s.back() == '\r';
    b.lines = crs + b.lf + (b.last_break ? 0 : 1);
    return b;
}

SourceLines split_lines(std::string text) { return SourceLines(std::move(text)); }

Result<SourceLines, ClipError> split_clipboard(std::string utf8)
{
    if (count_chars(utf8) > static_cast<std::size_t>(max_clip_chars)) return fail(ClipError::too_long);
    return split_lines(std::move(utf8));
}

} // namespace mirutona
