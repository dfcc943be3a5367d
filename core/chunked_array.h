// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace mirutona {

// An array that grows by blocks: no copying and no doubling, so a million
// entries cost a million entries and a block, never twice that.
template <class T, std::size_t BlockEntries = 65536>
class ChunkedArray {
public:
    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) : size_(other.size_)
    {
        for (std::size_t b = 0; b * BlockEntries < size_; ++b) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(BlockEntries));
            std::copy_n(other.blocks_[b].get(), std::min(BlockEntries, size_ - b * BlockEntries), blocks_.back().get());
        }
    }
    ChunkedArray& operator=(const ChunkedArray& other)
    {
        if (this != &other) *this = ChunkedArray(other);
        return *this;
    }
    ChunkedArray(ChunkedArray&&) noexcept = default;
    ChunkedArray& operator=(ChunkedArray&&) noexcept = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return blocks_[i / BlockEntries][i % BlockEntries]; }
    const T& operator[](std::size_t i) const { return blocks_[i / BlockEntries][i % BlockEntries]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(const T& v)
    {
        if (size_ == blocks_.size() * BlockEntries) blocks_.push_back(std::make_unique_for_overwrite<T[]>(BlockEntries));
        (*this)[size_++] = v;
    }
    void pop_back()
    {
        --size_;
        // One spare block stays, so that a size going back and forth at a block's edge allocates nothing.
        if (blocks_.size() * BlockEntries - size_ > 2 * BlockEntries) blocks_.pop_back();
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

} // namespace mirutona
