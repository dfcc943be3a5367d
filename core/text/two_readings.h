// SPDX-License-Identifier: MIT
#pragma once

// A file without a byte order mark is UTF-8 when its bytes are, and code page
// 932 otherwise. One pass reads it both ways at once until the bytes decide.
// The two readings differ only where a byte the scan cares about ('{' and
// '}', and '\' for the scan that reads literals) is the second byte of a
// two-byte code page 932 character; comments and line breaks are found alike.
//
// A sink of one reading offers
//     void begin_piece(const char* data, std::uint64_t offset); // the piece the braces point into
//     bool brace(std::int64_t line, const char* at, bool open); // false: no partner, the scan stops
// and can be copied, to part from a reading it shared.

#include <cstdint>
#include <optional>

#include "core/text/cp932_table.h"

namespace mirutona {

// The sink of the window's scan for both readings: one sink while they agree,
// one each from the first brace where they part.
template <class Sink>
class TwoSinks {
public:
    explicit TwoSinks(Sink sink) : a_(std::move(sink)) {}

    // The next piece; it starts at a code page 932 character's start.
    void begin_piece(const char* data, std::uint64_t offset)
    {
        piece_ = data;
        second_ = Cp932SecondBytes(data);
        a_.begin_piece(data, offset);
        if (b_) b_->begin_piece(data, offset);
    }

    // The bytes are no UTF-8; or they are UTF-8 whatever they are (a byte order mark).
    void drop_utf8()
    {
        utf8_ = false;
        if (b_) {
            a_ = std::move(*b_);
            a_stopped_ = b_stopped_;
            b_.reset();
        }
    }
    void drop_cp932()
    {
        cp932_ = false;
        b_.reset();
    }

    __attribute__((always_inline)) bool brace(std::int64_t line, const char* at, bool open)
    {
        const bool second = cp932_ && at != piece_ && static_cast<unsigned char>(at[-1]) >= 0x81
                            && second_.at(static_cast<std::size_t>(at - piece_));
        if (second && utf8_ && !b_) { // the readings part here
            b_.emplace(a_);
            b_stopped_ = a_stopped_;
        }
        // a_ is the shared reading, the UTF-8 one once they parted, or the
        // code page 932 one alone; b_ that one once they parted.
        if (!a_stopped_ && (b_ || !second)) a_stopped_ = !a_.brace(line, at, open);
        if (b_ && !b_stopped_ && !second) b_stopped_ = !b_->brace(line, at, open);
        return going();
    }
    void open(std::int64_t line, const char* at) { brace(line, at, true); }
    bool close(std::int64_t line, const char* at) { return brace(line, at, false); }

    // Whether each reading's sink has stopped the scan (both readings live).
    bool utf8_stopped() const { return a_stopped_; }
    bool cp932_stopped() const { return b_ ? b_stopped_ : a_stopped_; }

    // The reading left once one is dropped.
    Sink& left() { return a_; }

private:
    bool going() const { return b_ ? (utf8_ && !a_stopped_) || (cp932_ && !b_stopped_) : !a_stopped_; }

    Sink a_;
    std::optional<Sink> b_;
    bool a_stopped_ = false;
    bool b_stopped_ = false;
    bool utf8_ = true;
    bool cp932_ = true;
    const char* piece_ = nullptr;
    Cp932SecondBytes second_;
};

} // namespace mirutona
