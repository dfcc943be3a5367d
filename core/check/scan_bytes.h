// SPDX-License-Identifier: MIT
#pragma once

// The brace scan over bytes, shared by every scan of the window's rules.
// A sink receives the braces found outside comments:
//     void open(std::int64_t line, const char* at);
//     bool close(std::int64_t line, const char* at); // false: no partner, the scan stops
// where `at` points at the brace.

#include <cstddef>
#include <cstdint>

#include "core/check/block_scan.h"
#include "core/check/scan_kernels.h"

namespace mirutona::scan {

// Scans p[0, n); p[n, avail) is only looked at as what follows. With
// BreakLines, CR and LF end lines; without, they are ordinary characters and
// the caller sets s.line. Returns false on a stop.
template <bool BreakLines, class Sink>
bool scan_bytes(const char* p, std::size_t n, std::size_t avail, char before, ScanState& s, Sink& sink)
{
    std::size_t i = 0;
#if defined(__x86_64__) || defined(__SSE2__)
    if (n >= 64 && avail >= 128 && active_isa != Isa::bytes) {
        BlockState st{s.line_ok, s.blk_ok, s.line, std::uint64_t{before == '\r'}};
        BraceEvent events[event_room + 1];
        const BraceEvent* limit = events + event_room - 64;
        while (true) {
            BraceEvent* out = events;
#if defined(__x86_64__)
            const std::size_t at = active_isa == Isa::avx512 ? scan_chunk_avx512<BreakLines>(p, i, n, avail, st, out, limit)
                                   : active_isa == Isa::avx2 ? scan_chunk_avx2<BreakLines>(p, i, n, avail, st, out, limit)
                                                             : scan_chunk_sse2<BreakLines>(p, i, n, avail, st, out, limit);
#else
            const std::size_t at = scan_chunk_sse2<BreakLines>(p, i, n, avail, st, out, limit);
#endif
            if (const BraceEvent* stop = hand_all(sink, events, out); stop != out) {
                s.line = stop->line;
                s.stop_at = stop->at;
                return false;
            }
            const bool full = out > limit;
            i = at;
            if (!full) break;
        }
        s.line_ok = st.line_ok;
        s.blk_ok = st.blk_ok;
        s.line = st.line;
    }
#endif
    for (; i < n; ++i) {
        if (interesting<BreakLines>(p[i]) && !step<BreakLines>(p, avail, i, before, s, sink)) return false;
    }
    return true;
}

// The scan over a text that comes in pieces (see PieceReader): p[0, n) are
// new, p[n, avail) only follow them.
template <class Sink>
class WindowScanner {
public:
    explicit WindowScanner(Sink& sink, std::int64_t first_line = 1) : sink_(sink) { state_.line = first_line; }

    // Returns false once the scan has stopped at a '}' without partner.
    bool feed(const char* p, std::size_t n, std::size_t avail, char before)
    {
        if (!stopped_) stopped_ = !scan_bytes<true>(p, n, avail, before, state_, sink_);
        return !stopped_;
    }
    bool stopped() const { return stopped_; }
    const char* stop_at() const { return state_.stop_at; } // the '}' it stopped at
    std::int64_t line() const { return state_.line; } // the line the next byte is on

private:
    Sink& sink_;
    ScanState state_;
    bool stopped_ = false;
};

} // namespace mirutona::scan
