// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirutona {

// The braces still open during a scan, as their ordinals (1 for the first
// brace the scan records, 2 for the next, ...). Braces opened one after the
// other form runs. The newest runs are kept as they are, older ones
// delta-coded, so that ten million braces opened in a row cost a few bytes
// and a brace left open on each of millions of lines costs about one byte each.
class OpenBraces {
public:
    OpenBraces() = default;
    OpenBraces(const OpenBraces& other);
    OpenBraces& operator=(const OpenBraces& other);
    OpenBraces(OpenBraces&&) noexcept = default;
    OpenBraces& operator=(OpenBraces&&) noexcept = default;

    void push(std::uint64_t ordinal); // above every ordinal held
    void pop();                       // the newest; there must be one
    bool empty() const { return count_ == 0; }
    std::uint64_t size() const { return count_; }
    std::uint64_t top() const { return newest().start + newest().length - 1; } // the newest; there must be one

    // Walks the ordinals held, ascending. The braces must not change meanwhile.
    class Cursor {
    public:
        explicit Cursor(const OpenBraces& braces) : braces_(braces) {}
        bool next(std::uint64_t& ordinal);

    private:
        const OpenBraces& braces_;
        std::size_t at_ = 0;     // next byte of the coded runs
        std::uint64_t end_ = 0;  // one past the coded run read last
        std::size_t hot_ = 0;    // next of the runs kept as they are
        std::uint64_t next_ = 0; // next ordinal of the current run
        std::uint64_t left_ = 0; // ordinals left in it
    };

    // Every ordinal held, ascending.
    template <class F>
    void for_each(F&& f) const
    {
        Cursor c(*this);
        for (std::uint64_t o; c.next(o);) f(o);
    }

    std::size_t bytes_used() const { return blocks_.size() * block_size; }

private:
    struct Run {
        std::uint64_t start;
        std::uint64_t length;
    };
    static constexpr std::size_t hot_capacity = 64; // deeper than ordinary code nests
    static constexpr std::size_t block_size = 64 * 1024;

    const Run& newest() const { return hot(hot_size_ - 1); }
    Run& hot(std::size_t k) { return hot_[(hot_first_ + k) % hot_capacity]; }
    const Run& hot(std::size_t k) const { return hot_[(hot_first_ + k) % hot_capacity]; }
    void code_oldest_hot();
    void uncode_runs();

    void push_varint(std::uint64_t v);
    std::uint64_t pop_varint();
    void push_byte(std::uint8_t b);
    std::uint8_t pop_byte();
    std::uint8_t byte_at(std::size_t i) const { return blocks_[i / block_size][i % block_size]; }

    // The newest runs, oldest first, in a ring.
    Run hot_[hot_capacity];
    std::size_t hot_first_ = 0;
    std::size_t hot_size_ = 0;
    // The runs below them, each as the gap from the end of the run before it
    // and its length (see push_varint's caller for the coding).
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t used_ = 0;
    std::uint64_t coded_end_ = 0; // one past the last ordinal of the newest coded run
    std::uint64_t count_ = 0;
};

} // namespace mirutona
