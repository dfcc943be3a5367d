#include "brace_scan.h"

#include <cstddef>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "bits.h"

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

#ifdef __SSE2__
using bits::highest_bit;
using bits::popcount16;

inline unsigned bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
#endif

// Scans p[0, n); p[n, avail) is only looked at as what follows. With
// BreakLines, CR and LF end lines; without, they are ordinary characters and
// the caller sets s.line. Returns false on a stop.
template <bool BreakLines, class Sink>
bool scan_bytes(const char* p, std::size_t n, std::size_t avail, char before, ScanState& s, Sink& sink)
{
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, each with the byte after it, so that the
    // comment markers are found whole. A block without braces or CRs changes
    // the state only through its last marker and its last line break.
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i star = _mm_set1_epi8('*');
    const __m128i lbrace = _mm_set1_epi8('{');
    const __m128i rbrace = _mm_set1_epi8('}');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n && i + 16 < avail; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i slash_here = _mm_cmpeq_epi8(v, slash);
        const __m128i slash_next = _mm_cmpeq_epi8(next, slash);
        const unsigned line_comment = bits(_mm_and_si128(slash_here, slash_next));             // "//"
        const unsigned block_open = bits(_mm_and_si128(slash_here, _mm_cmpeq_epi8(next, star))); // "/*"
        const unsigned block_close = bits(_mm_and_si128(_mm_cmpeq_epi8(v, star), slash_next));   // "*/"
        const unsigned braces = bits(_mm_or_si128(_mm_cmpeq_epi8(v, lbrace), _mm_cmpeq_epi8(v, rbrace)));
        unsigned lfs = 0;
        if (BreakLines) {
            if (bits(_mm_cmpeq_epi8(v, cr)) != 0) { // CRs: byte by byte
                unsigned mask = line_comment | block_open | block_close | braces
                                | bits(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
                while (mask != 0) {
                    const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(mask));
                    mask &= mask - 1;
                    if (!step<BreakLines>(p, avail, j, before, s, sink)) return false;
                }
                continue;
            }
            lfs = bits(_mm_cmpeq_epi8(v, lf));
            if ((lfs & 1u) && (i == 0 ? before : p[i - 1]) == '\r') lfs &= ~1u; // the LF of a CR LF
        }
        if (braces == 0) {
            if (const unsigned blk = block_open | block_close) s.blk_ok = (block_close >> highest_bit(blk)) & 1u;
            if (const unsigned ends = lfs | line_comment) s.line_ok = (lfs >> highest_bit(ends)) & 1u;
            s.line += popcount16(lfs);
            continue;
        }
        unsigned events = line_comment | block_open | block_close | braces | lfs;
        while (events != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(events));
            const unsigned bit = 1u << at;
            events &= events - 1;
            if (lfs & bit) {
                ++s.line;
                s.line_ok = true;
            } else if (line_comment & bit) {
                s.line_ok = false;
            } else if (block_open & bit) {
                s.blk_ok = false;
            } else if (block_close & bit) {
                s.blk_ok = true;
            } else if (s.line_ok && s.blk_ok) {
                if (p[i + at] == '{') sink.open(s.line);
                else if (!sink.close(s.line)) return false;
            }
        }
    }
#endif
    for (; i < n; ++i) {
        if (interesting<BreakLines>(p[i]) && !step<BreakLines>(p, avail, i, before, s, sink)) return false;
    }
    return true;
}

} // namespace

ScanResult scan_lines(const SourceLines& lines, const std::function<void(int)>& before_line)
{
    ScanResult result;
    RecordSink sink;
    ScanState s;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        s.line = static_cast<int>(k + 1);
        s.line_ok = true;
        if (before_line) before_line(s.line);
        if (!scan_bytes<false>(lines[k].data(), lines[k].size(), lines[k].size(), '\0', s, sink)) {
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
    if (!scan_bytes<true>(text.data(), text.size(), text.size(), '\0', s, sink)) result.stop_line = s.line;
    result.brace_list = sink.take();
    return result;
}

Balance check_text(std::string_view text)
{
    BraceStream stream;
    stream.feed(text);
    return stream.finish();
}

struct BraceStream::State {
    ScanState scan;
    OpenSink sink;
};

BraceStream::BraceStream() : state_(std::make_unique<State>()) {}
BraceStream::~BraceStream() = default;

bool BraceStream::feed(std::string_view piece)
{
    if (stopped_ || piece.empty()) return !stopped_;
    if (holding_) {
        // The byte held back from the last piece, now that its successor is known.
        const char pair[2] = {held_, piece[0]};
        if (!scan_bytes<true>(pair, 1, 2, before_held_, state_->scan, state_->sink)) return stop();
    }
    const char before = holding_ ? held_ : '\0';
    const std::size_t n = piece.size();
    if (!scan_bytes<true>(piece.data(), n - 1, n, before, state_->scan, state_->sink)) return stop();
    before_held_ = n >= 2 ? piece[n - 2] : before;
    held_ = piece[n - 1];
    holding_ = true;
    return true;
}

bool BraceStream::stop()
{
    stopped_ = true;
    stop_line_ = state_->scan.line;
    return false;
}

Balance BraceStream::finish()
{
    if (holding_ && !stopped_) {
        if (!scan_bytes<true>(&held_, 1, 1, before_held_, state_->scan, state_->sink)) stop();
    }
    holding_ = false;
    Balance balance;
    balance.stop_line = stop_line_;
    for (const int line : state_->sink.open_lines()) balance.unmatched.push_back({'{', line});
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
