#include "brace_scan.h"

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirutona {

namespace {

struct ScanState {
    int line = 1;
    bool line_ok = true; // no // comment has begun on this line
    bool blk_ok = true;  // outside a /* */ comment; carried from line to line
};

// Keeps every record and pairs them with a stack of the open ones.
class RecordSink {
public:
    void open(int line)
    {
        open_.push_back(recs_.size());
        recs_.push_back({'{', line, 0});
    }
    bool close(int line)
    {
        recs_.push_back({'}', line, 0});
        if (open_.empty()) return false;
        brace_rec& partner = recs_[open_.back()];
        open_.pop_back();
        recs_.back().pair = partner.pos;
        partner.pair = line;
        return true;
    }
    std::vector<brace_rec> take() { return std::move(recs_); }

private:
    std::vector<brace_rec> recs_;
    std::vector<std::size_t> open_;
};

// Keeps only the lines of the braces still open.
class OpenSink {
public:
    void open(int line) { open_.push_back(line); }
    bool close(int)
    {
        if (open_.empty()) return false;
        open_.pop_back();
        return true;
    }
    const std::vector<int>& open_lines() const { return open_; }

private:
    std::vector<int> open_;
};

// Acts on the byte at p[j], which is one the scan cares about. Returns false
// when a '}' found no partner. Markers never reach past n: c2 stays in the line.
template <bool BreakLines, class Sink>
inline bool step(const char* p, std::size_t n, std::size_t j, ScanState& s, Sink& sink)
{
    switch (p[j]) {
    case '/':
        if (j + 1 < n) {
            if (p[j + 1] == '/') s.line_ok = false;
            else if (p[j + 1] == '*') s.blk_ok = false;
        }
        break;
    case '*':
        if (j + 1 < n && p[j + 1] == '/') s.blk_ok = true;
        break;
    case '{':
        if (s.line_ok && s.blk_ok) sink.open(s.line);
        break;
    case '}':
        if (s.line_ok && s.blk_ok && !sink.close(s.line)) return false;
        break;
    case '\r':
        if (BreakLines) {
            ++s.line;
            s.line_ok = true;
        }
        break;
    case '\n':
        if (BreakLines) {
            if (j == 0 || p[j - 1] != '\r') ++s.line; // the LF of a CR LF was counted with its CR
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

// Scans p[0, n). With BreakLines, CR and LF end lines; without, they are
// ordinary characters and the caller sets s.line. Returns false on a stop.
template <bool BreakLines, class Sink>
bool scan_bytes(const char* p, std::size_t n, ScanState& s, Sink& sink)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i star = _mm_set1_epi8('*');
    const __m128i lbrace = _mm_set1_epi8('{');
    const __m128i rbrace = _mm_set1_epi8('}');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, star)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, lbrace), _mm_cmpeq_epi8(v, rbrace)));
        if (BreakLines) hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask != 0) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            if (!step<BreakLines>(p, n, j, s, sink)) return false;
        }
    }
#endif
    for (; i < n; ++i) {
        if (interesting<BreakLines>(p[i]) && !step<BreakLines>(p, n, i, s, sink)) return false;
    }
    return true;
}

} // namespace

ScanResult scan_lines(const std::vector<std::string>& lines, const std::function<void(int)>& before_line)
{
    ScanResult result;
    RecordSink sink;
    ScanState s;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        s.line = static_cast<int>(k + 1);
        s.line_ok = true;
        if (before_line) before_line(s.line);
        if (!scan_bytes<false>(lines[k].data(), lines[k].size(), s, sink)) {
            result.stop_line = s.line;
            break;
        }
    }
    result.brace_list = sink.take();
    return result;
}

ScanResult scan_text(std::string_view text)
{
    ScanResult result;
    RecordSink sink;
    ScanState s;
    if (!scan_bytes<true>(text.data(), text.size(), s, sink)) result.stop_line = s.line;
    result.brace_list = sink.take();
    return result;
}

Balance check_text(std::string_view text)
{
    Balance balance;
    OpenSink sink;
    ScanState s;
    if (!scan_bytes<true>(text.data(), text.size(), s, sink)) balance.stop_line = s.line;
    for (const int line : sink.open_lines()) balance.unmatched.push_back({'{', line});
    if (balance.stop_line != 0) balance.unmatched.push_back({'}', balance.stop_line});
    return balance;
}

Balance balance_of(const ScanResult& scan)
{
    Balance balance;
    balance.stop_line = scan.stop_line;
    for (const brace_rec& rec : scan.brace_list) {
        if (rec.pair == 0) balance.unmatched.push_back({rec.brace, rec.pos});
    }
    return balance;
}

} // namespace mirutona
