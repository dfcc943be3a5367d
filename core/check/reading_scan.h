// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/text/cp932_table.h"
#include "core/check/literal_scan.h"
#include "core/files/piece_reader.h"
#include "core/check/scan_bytes.h"
#include "core/text/two_readings.h"

namespace mirutona {

// The scan of the rules chosen over the pieces of a file, for both readings
// of its bytes (see two_readings.h) until one is dropped. The window's scan
// runs once, into both readings' sinks. The scan that reads literals runs
// once while the readings agree on every '\' (a second byte of code page 932
// starts no escape); from the first piece where they do not, it runs once
// for each, the code page 932 one over the piece with such bytes masked.
template <class Sink>
class ReadingScan {
public:
    ReadingScan(bool literals, Language language, Sink sink)
        : literals_(literals)
        , sinks_(std::move(sink))
        , window_(sinks_)
        , literal_(sinks_, language)
    {
    }
    ReadingScan(const ReadingScan&) = delete;
    ReadingScan& operator=(const ReadingScan&) = delete;

    void drop_utf8()
    {
        utf8_ = false;
        sinks_.drop_utf8();
        if (forked_) drop(utf8_scan_, cp932_scan_);
    }
    void drop_cp932()
    {
        cp932_ = false;
        sinks_.drop_cp932();
        if (forked_) drop(cp932_scan_, utf8_scan_);
    }

    // Scans the piece's new bytes; the piece starts at a code page 932 character's start.
    void piece(const Piece& p)
    {
        if (stopped_) return;
        if (!literals_) {
            sinks_.begin_piece(p.data, p.offset);
            if (!window_.feed(p.data, p.scan, p.avail, p.before)) stop(p.data, window_.stop_at(), window_.line());
            return;
        }
        std::size_t from = 0;
        if (!forked_) {
            if (utf8_ && cp932_) {
                from = first_second_backslash(p);
                sinks_.begin_piece(p.data, p.offset);
                if (!literal_.feed(p.data, from, p.avail, p.before)) return stop(p.data, literal_.stop_at(), literal_.line());
                if (from == p.scan) return;
                fork();
            } else if (utf8_) {
                sinks_.begin_piece(p.data, p.offset);
                if (!literal_.feed(p.data, p.scan, p.avail, p.before)) stop(p.data, literal_.stop_at(), literal_.line());
                return;
            } else {
                const char* masked = mask(p);
                sinks_.begin_piece(masked, p.offset);
                if (!literal_.feed(masked, p.scan, p.avail, p.before)) stop(masked, literal_.stop_at(), literal_.line());
                return;
            }
        }
        const char before = from ? p.data[from - 1] : p.before;
        // The scan stops where the last reading still going does.
        bool going = false;
        std::size_t last = 0;
        std::int64_t last_line = 0;
        const auto stopped_at = [&](const char* data, const auto& scanner) {
            const auto index = static_cast<std::size_t>(scanner.stop_at() - data);
            if (index >= last) {
                last = index;
                last_line = scanner.line();
            }
        };
        if (utf8_scan_ && !utf8_scan_->stopped()) {
            utf8_sink_->begin_piece(p.data, p.offset);
            if (utf8_scan_->feed(p.data + from, p.scan - from, p.avail - from, before)) going = true;
            else stopped_at(p.data, *utf8_scan_);
        }
        if (cp932_scan_ && !cp932_scan_->stopped()) {
            const char* masked = mask(p);
            cp932_sink_->begin_piece(masked, p.offset);
            if (cp932_scan_->feed(masked + from, p.scan - from, p.avail - from, before)) going = true;
            else stopped_at(masked, *cp932_scan_);
        }
        if (!going) {
            stopped_ = true;
            stop_index_ = last;
            stop_line_ = last_line;
        }
    }

    // Where in the piece it stopped, once stopped(): the '}' no reading went
    // past, and its line.
    std::size_t stop_index() const { return stop_index_; }
    std::int64_t stop_line() const { return stop_line_; }

    bool stopped() const { return stopped_; }

    // The line the next byte is on, while the scan goes on.
    std::int64_t line() const
    {
        if (!literals_) return window_.line();
        if (!forked_) return literal_.line();
        return utf8_scan_ ? utf8_scan_->line() : cp932_scan_->line();
    }

    // The sink of the reading left once one is dropped.
    Sink& left()
    {
        if (!forked_) return sinks_.left();
        return utf8_scan_ ? *utf8_sink_ : *cp932_sink_;
    }

private:
    // Where the first '\' that is a code page 932 second byte is, or p.scan.
    static std::size_t first_second_backslash(const Piece& p)
    {
        Cp932SecondBytes second(p.data);
        const char* end = p.data + p.scan;
        for (const char* at = p.data; (at = static_cast<const char*>(std::memchr(at, '\\', end - at))); ++at) {
            const auto i = static_cast<std::size_t>(at - p.data);
            if (i > 0 && static_cast<unsigned char>(at[-1]) >= 0x81 && second.at(i)) return i;
        }
        return p.scan;
    }

    // The piece with every second byte of code page 932 that the scan cares about masked.
    const char* mask(const Piece& p)
    {
        masked_.assign(p.data, p.data + p.avail);
        mask_trail_bytes(masked_.data(), p.scan, true);
        return masked_.data();
    }

    void stop(const char* data, const char* at, std::int64_t line)
    {
        stopped_ = true;
        stop_index_ = static_cast<std::size_t>(at - data);
        stop_line_ = line;
    }

    // A forked reading goes; if the one left has stopped, so has the scan, at
    // the end of the last piece, where the one dropped had come.
    void drop(std::optional<scan::LiteralScanner<Sink>>& gone, std::optional<scan::LiteralScanner<Sink>>& left)
    {
        if (gone && left && left->stopped() && !stopped_) {
            stopped_ = true;
            stop_line_ = gone->line();
        }
        gone.reset();
    }

    void fork()
    {
        forked_ = true;
        const bool utf8_stopped = sinks_.utf8_stopped();
        const bool cp932_stopped = sinks_.cp932_stopped();
        TwoSinks<Sink> cp932_view = sinks_;
        cp932_view.drop_utf8();
        sinks_.drop_cp932();
        utf8_sink_ = std::make_unique<Sink>(sinks_.left());
        cp932_sink_ = std::make_unique<Sink>(cp932_view.left());
        utf8_scan_.emplace(*utf8_sink_, literal_);
        cp932_scan_.emplace(*cp932_sink_, literal_);
        if (utf8_stopped) utf8_scan_->halt();
        if (cp932_stopped) cp932_scan_->halt();
    }

    bool literals_;
    bool utf8_ = true;
    bool cp932_ = true;
    bool stopped_ = false;
    std::size_t stop_index_ = 0;
    std::int64_t stop_line_ = 0;
    TwoSinks<Sink> sinks_;
    scan::WindowScanner<TwoSinks<Sink>> window_;
    scan::LiteralScanner<TwoSinks<Sink>> literal_;
    bool forked_ = false;
    std::unique_ptr<Sink> utf8_sink_;
    std::unique_ptr<Sink> cp932_sink_;
    std::optional<scan::LiteralScanner<Sink>> utf8_scan_;
    std::optional<scan::LiteralScanner<Sink>> cp932_scan_;
    std::vector<char> masked_;
};

} // namespace mirutona
