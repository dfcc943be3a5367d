// SPDX-License-Identifier: MIT
#pragma once

// How the first pass reads a file: its pieces in order, the byte order mark,
// the UTF-8 check and the characters looked for beside the braces, in the
// thread of the scan or in one of its own.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/check/scan_rules.h"
#include "core/files/file_read.h"
#include "core/files/piece_reader.h"
#include "core/result.h"
#include "core/text/cp932_table.h"
#include "core/text/bidi.h"
#include "core/text/fullwidth.h"
#include "core/text/utf8.h"
#include "core/text/utf8_validator.h"

namespace mirutona::source {

// Java read with its literals decodes Unicode escapes: pieces keep them whole.
inline bool whole_escapes(const ScanRules& rules) { return rules.literals && rules.language == Language::java; }

// The reading half of the first pass: the pieces in order, the byte order
// mark, the UTF-8 check and what else the bytes hold.
class FirstReading {
public:
    FirstReading(int fd, const ScanRules& rules, std::size_t piece_size, std::size_t kept)
        : fd_(fd)
        , rules_(rules)
        , piece_size_(piece_size)
        , kept_(kept)
        // Pieces end between code page 932 characters, so that either reading
        // can tell its second bytes; after a byte order mark, between UTF-8 ones.
        , reader_(std::make_unique<PieceReader>(fd, 0, PieceCut::cp932, piece_size, whole_escapes(rules), kept))
    {
    }

    // What the next step gave: a piece, the byte order mark (no piece) or the end.
    enum class Got { piece, bom, end };

    Result<Got, ReadError> next(Piece& piece)
    {
        const auto got = reader_->next(piece);
        if (!got) return fail(got.error());
        if (!got.value()) return Got::end;
        if (first_) {
            first_ = false;
            if (std::string_view(piece.data, piece.avail).starts_with(utf8_bom)) {
                bom_ = true;
                reader_ = std::make_unique<PieceReader>(fd_, utf8_bom.size(), PieceCut::utf8, piece_size_, whole_escapes(rules_), kept_);
                return Got::bom;
            }
        }
        if (utf8_ && !bom_) {
            validator_.feed(std::string_view(piece.data, piece.scan));
            if (validator_.failed()) utf8_ = false;
        }
        look(piece);
        return Got::piece;
    }
    bool utf8() const { return utf8_; } // UTF-8 is still a reading, up to the last piece
    bool bom() const { return bom_; }
    Utf8Validator& validator() { return validator_; }

    // What the pieces hold beside the braces: bidi control characters and
    // full-width look-alikes as UTF-8 reads them, and whether they may hold
    // look-alikes as code page 932 reads them (false only when they surely
    // do not). Once the end was taken.
    bool bidi() const { return bom_ ? bidi_ : validator_.bidi(); }
    bool fullwidth() const { return bom_ ? fullwidth_ : validator_.fullwidth(); }
    bool cp932_fullwidth() const { return cp932_wide_ || validator_.cp932_fullwidth(); }

private:
    // The validator finds what UTF-8 holds on its way; after a byte order
    // mark, and in code page 932, they are looked for here.
    void look(const Piece& p)
    {
        if (p.scan == 0) return;
        if (bom_) {
            if (!bidi_) bidi_ = find_bidi_control(p.data, 0, p.scan, p.avail) < p.scan;
            if (!fullwidth_) fullwidth_ = find_fullwidth(p.data, 0, p.scan, p.avail, false) < p.scan;
        } else if (!utf8_ && !cp932_wide_) {
            cp932_wide_ = find_fullwidth(p.data, 0, p.scan, p.avail, true) < p.scan;
        }
    }

    int fd_;
    ScanRules rules_;
    std::size_t piece_size_;
    std::size_t kept_;
    std::unique_ptr<PieceReader> reader_;
    Utf8Validator validator_;
    bool first_ = true;
    bool utf8_ = true;
    bool bom_ = false;
    bool bidi_ = false;
    bool fullwidth_ = false;
    bool cp932_wide_ = false;
};

// The pieces of a FirstReading read in a thread of its own, up to `ring - 1`
// pieces ahead of the thread that takes them: the kernel's copy and the UTF-8
// check on one core, the scan on another. The pieces' buffers go round, each
// written again only once the piece it held was given back. Whichever thread
// runs ahead sleeps until half the ring is free, or, taking, until half the
// ring is read or the end: a wake-up per half ring, not per piece.
class ReadBeside {
public:
    struct Step {
        FirstReading::Got got = FirstReading::Got::end;
        Piece piece;
        bool utf8 = true;
        std::optional<ReadError> error;
    };

    static constexpr std::size_t ring = 8;

    ReadBeside(int fd, const ScanRules& rules, std::size_t piece_size)
        : reading_(fd, rules, piece_size, ring - 1) // a buffer for each step of the ring
        , thread_([this] { read_all(); })
    {
    }
    ~ReadBeside()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            gone_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ReadBeside(const ReadBeside&) = delete;
    ReadBeside& operator=(const ReadBeside&) = delete;

    // The next step; the piece before it may no longer be read.
    Step next()
    {
        // The piece taken before is given back.
        if (taken_ > 0) {
            given_back_.store(taken_, std::memory_order_seq_cst);
            if (reader_waits_.load(std::memory_order_seq_cst) && taken_ >= reader_wants_.load(std::memory_order_relaxed)) {
                const std::lock_guard<std::mutex> hold(lock_);
                changed_.notify_all();
            }
        }
        if (read_.load(std::memory_order_acquire) <= taken_) {
            std::unique_lock<std::mutex> hold(lock_);
            taker_wants_.store(taken_ + ring / 2);
            taker_waits_.store(true, std::memory_order_seq_cst);
            changed_.wait(hold, [&] { return read_.load(std::memory_order_seq_cst) > taken_; });
            taker_waits_.store(false);
        }
        return std::move(steps_[taken_++ % ring]);
    }
    // Once the end was taken.
    FirstReading& reading() { return reading_; }

private:
    void read_all()
    {
        bool utf8 = true;
        for (std::uint64_t n = 0;; ++n) {
            // The step's buffer and slot are those of the step `ring` before it.
            if (n >= ring && given_back_.load(std::memory_order_acquire) < n - ring + 1) {
                std::unique_lock<std::mutex> hold(lock_);
                reader_wants_.store(n - ring / 2);
                reader_waits_.store(true, std::memory_order_seq_cst);
                changed_.wait(hold, [&] { return gone_ || given_back_.load(std::memory_order_seq_cst) >= n - ring / 2; });
                reader_waits_.store(false);
                if (gone_) return;
            }
            Step& s = steps_[n % ring];
            s = Step{};
            const auto got = reading_.next(s.piece);
            if (got) s.got = got.value();
            else s.error = got.error();
            s.utf8 = reading_.utf8();
            const bool last = !got || s.got == FirstReading::Got::end;
            // Code page 932 it is: its table, which the scan and the report
            // may want, is made here while the scan goes on.
            const bool table = !s.utf8 && utf8 && !last;
            utf8 = s.utf8;
            read_.store(n + 1, std::memory_order_seq_cst);
            if (taker_waits_.load(std::memory_order_seq_cst) && (last || n + 1 >= taker_wants_.load(std::memory_order_relaxed))) {
                const std::lock_guard<std::mutex> hold(lock_);
                changed_.notify_all();
            }
            if (table) Cp932Table::get();
            if (last) return;
        }
    }

    FirstReading reading_;
    std::array<Step, ring> steps_;
    std::atomic<std::uint64_t> read_{0};       // steps put in the ring
    std::atomic<std::uint64_t> given_back_{0}; // steps the taker is done with
    std::atomic<std::uint64_t> reader_wants_{0}; // given back, to wake the reader
    std::atomic<std::uint64_t> taker_wants_{0};  // read, to wake the taker (or the last step)
    std::atomic<bool> reader_waits_{false};
    std::atomic<bool> taker_waits_{false};
    std::uint64_t taken_ = 0; // the taker's own
    std::mutex lock_;
    std::condition_variable changed_;
    bool gone_ = false;
    std::thread thread_; // last: it starts once the rest is ready
};

} // namespace mirutona::source
