// SPDX-License-Identifier: MIT
#include "core/check/open_braces.h"

#include <algorithm>
#include <iterator>

namespace mirutona {

OpenBraces::OpenBraces(const OpenBraces& other)
    : hot_first_(other.hot_first_)
    , hot_size_(other.hot_size_)
    , used_(other.used_)
    , coded_end_(other.coded_end_)
    , count_(other.count_)
{
    std::copy(std::begin(other.hot_), std::end(other.hot_), std::begin(hot_));
    for (std::size_t b = 0; b * block_size < used_; ++b) {
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_size));
        std::copy_n(other.blocks_[b].get(), std::min(block_size, used_ - b * block_size), blocks_.back().get());
    }
}

OpenBraces& OpenBraces::operator=(const OpenBraces& other)
{
    if (this != &other) *this = OpenBraces(other);
    return *this;
}

void OpenBraces::push(std::uint64_t ordinal)
{
    ++count_;
    if (hot_size_ > 0) {
        Run& top = hot(hot_size_ - 1);
        if (ordinal == top.start + top.length) {
            ++top.length;
            return;
        }
    }
    if (hot_size_ == hot_capacity) code_oldest_hot();
    hot(hot_size_++) = {ordinal, 1};
}

void OpenBraces::pop()
{
    --count_;
    Run& top = hot(hot_size_ - 1);
    if (--top.length > 0) return;
    --hot_size_;
    if (hot_size_ == 0 && used_ > 0) uncode_runs();
}

// A coded run is one varint, (gap << 1), when its length is 1, or two,
// (gap << 1 | 1) then ((length - 2) << 1 | 1). Read from the end, a last
// varint with its low bit clear is a run of one; with it set, the length of a
// longer run, whose gap is the varint before it. Varints are LEB128: seven
// bits a byte, low first, the high bit set on every byte but the last.
void OpenBraces::code_oldest_hot()
{
    const Run run = hot(0);
    hot_first_ = (hot_first_ + 1) % hot_capacity;
    --hot_size_;
    const std::uint64_t gap = run.start - coded_end_;
    if (run.length == 1) {
        push_varint(gap << 1);
    } else {
        push_varint(gap << 1 | 1);
        push_varint((run.length - 2) << 1 | 1);
    }
    coded_end_ = run.start + run.length;
}

void OpenBraces::uncode_runs()
{
    // Half the ring at a time, so that going back and forth at its edge costs little.
    while (used_ > 0 && hot_size_ < hot_capacity / 2) {
        const std::uint64_t last = pop_varint();
        std::uint64_t gap = last >> 1;
        std::uint64_t length = 1;
        if (last & 1) {
            length = (last >> 1) + 2;
            gap = pop_varint() >> 1;
        }
        const std::uint64_t start = coded_end_ - length;
        coded_end_ = start - gap;
        hot_first_ = (hot_first_ + hot_capacity - 1) % hot_capacity;
        ++hot_size_;
        hot(0) = {start, length};
    }
}

bool OpenBraces::Cursor::next(std::uint64_t& ordinal)
{
    while (left_ == 0) {
        if (at_ < braces_.used_) {
            const auto read_varint = [this] {
                std::uint64_t v = 0;
                for (int shift = 0;; shift += 7) {
                    const std::uint8_t b = braces_.byte_at(at_++);
                    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
                    if (!(b & 0x80)) return v;
                }
            };
            const std::uint64_t head = read_varint();
            left_ = (head & 1) ? (read_varint() >> 1) + 2 : 1;
            next_ = end_ + (head >> 1);
            end_ = next_ + left_;
        } else if (hot_ < braces_.hot_size_) {
            const Run& run = braces_.hot(hot_++);
            next_ = run.start;
            left_ = run.length;
        } else {
            return false;
        }
    }
    ordinal = next_++;
    --left_;
    return true;
}

void OpenBraces::push_varint(std::uint64_t v)
{
    while (v >= 0x80) {
        push_byte(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    push_byte(static_cast<std::uint8_t>(v));
}

std::uint64_t OpenBraces::pop_varint()
{
    // The last byte has its high bit clear; the bytes before it that have it set belong to it.
    std::uint64_t v = pop_byte();
    while (used_ > 0 && (byte_at(used_ - 1) & 0x80)) v = (v << 7) | (pop_byte() & 0x7F);
    return v;
}

void OpenBraces::push_byte(std::uint8_t b)
{
    if (used_ == blocks_.size() * block_size) blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_size));
    blocks_[used_ / block_size][used_ % block_size] = b;
    ++used_;
}

std::uint8_t OpenBraces::pop_byte()
{
    const std::uint8_t b = byte_at(--used_);
    // Keep one spare block, so that pushing and popping at a block's edge allocates nothing.
    if (blocks_.size() * block_size - used_ > 2 * block_size) blocks_.pop_back();
    return b;
}

} // namespace mirutona
