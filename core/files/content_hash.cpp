// SPDX-License-Identifier: MIT
#include "core/files/content_hash.h"

namespace mirutona {

void ContentHash::add(std::string_view bytes)
{
    std::uint64_t h = h_;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3u;
    }
    h_ = h;
}

std::uint64_t content_hash(std::string_view bytes)
{
    ContentHash h;
    h.add(bytes);
    return h.value();
}

} // namespace mirutona
