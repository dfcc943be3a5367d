// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace mirutona {

// A 64-bit FNV-1a hash of bytes fed in any pieces: enough to tell whether a
// file holds the bytes a write of it meant to leave.
class ContentHash {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325u;
};

std::uint64_t content_hash(std::string_view bytes);

} // namespace mirutona
