// SPDX-License-Identifier: MIT
#include "core/big_buffer.h"

#include <cstdint>

#include <sys/mman.h>

namespace mirutona {

void reserve_big(std::string& s, std::size_t n)
{
    if (n <= s.capacity()) return;
    s.reserve(n);
#ifdef MADV_HUGEPAGE
    constexpr std::size_t huge = std::size_t{2} << 20;
    if (n < 4 * huge) return;
    // The whole huge pages inside the buffer, which nothing has touched yet
    // beyond what s already held.
    const auto begin = reinterpret_cast<std::uintptr_t>(s.data() + s.size());
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(s.data()) + s.capacity()) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace mirutona
