#pragma once

// Bit counting on the 16-bit masks of SSE2 byte comparisons, without
// assuming the POPCNT instruction.
namespace mirutona::bits {

inline int popcount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

inline unsigned highest_bit(unsigned x) { return 31u - static_cast<unsigned>(__builtin_clz(x)); }

} // namespace mirutona::bits
