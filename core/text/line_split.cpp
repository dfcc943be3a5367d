// SPDX-License-Identifier: MIT
#include "core/text/line_split.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/bits.h"
#include "core/limits.h"
#include "core/text/utf8.h"

namespace mirutona {

std::size_t find_line_break(std::string_view s, std::size_t from)
{
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < s.size(); ++i) {
        if (s[i] == '\n' || s[i] == '\r') return i;
    }
    return s.size();
}

bool LineCursor::next(std::string_view& line)
{
    if (pos_ >= text_.size()) return false;
    const std::size_t end = find_line_break(text_, pos_);
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (end < text_.size()) {
        ++pos_;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    return true;
}

std::size_t count_breaks(std::string_view s, char before)
{
    // Every CR is a break, and every LF that does not follow a CR.
    if (s.empty()) return 0;
    std::size_t breaks = s[0] == '\r' || (s[0] == '\n' && before != '\r') ? 1 : 0;
    std::size_t i = 1; // each block below looks at the byte before it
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

SourceLines split_lines(std::string text) { return SourceLines(std::move(text)); }

Result<SourceLines, ClipError> split_clipboard(std::string utf8)
{
    if (count_chars(utf8) > static_cast<std::size_t>(max_clip_chars)) return fail(ClipError::too_long);
    return split_lines(std::move(utf8));
}

} // namespace mirutona
