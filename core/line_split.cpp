#include "line_split.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "bits.h"
#include "limits.h"
#include "utf8.h"

namespace mirutona {

namespace {

// Position of the first CR or LF at or after `from`, or s.size().
std::size_t find_break(std::string_view s, std::size_t from)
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

} // namespace

bool LineCursor::next(std::string_view& line)
{
    if (pos_ >= text_.size()) return false;
    const std::size_t end = find_break(text_, pos_);
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (end < text_.size()) {
        ++pos_;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    return true;
}

std::size_t count_lines(std::string_view s)
{
    if (s.empty()) return 0;
    // Every LF ends a line, and so does every CR that is not followed by an LF.
    std::size_t breaks = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 < s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 1));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto lone_crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr))));
        breaks += static_cast<std::size_t>(bits::popcount16(lfs) + bits::popcount16(lone_crs));
    }
#endif
    for (; i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) ++breaks;
    }
    const char last = s.back();
    return breaks + ((last == '\n' || last == '\r') ? 0 : 1);
}

SourceLines split_lines(std::string text) { return SourceLines(std::move(text)); }

Result<SourceLines, ClipError> split_clipboard(std::string utf8)
{
    if (count_chars(utf8) > static_cast<std::size_t>(max_clip_chars)) return fail(ClipError::too_long);
    return split_lines(std::move(utf8));
}

} // namespace mirutona
