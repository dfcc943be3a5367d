// SPDX-License-Identifier: MIT
#include "core/text/line_cursor.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

} // namespace mirutona
