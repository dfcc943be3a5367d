// SPDX-License-Identifier: MIT
#pragma once

// Bit counting on the masks of SSE2 (16 bits) and AVX2 (32 bits) byte
// comparisons, without assuming the POPCNT instruction.
namespace mirutona::bits {

inline int popcount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

inline int popcount32(unsigned x)
{
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

inline unsigned highest_bit(unsigned x) { return 31u - static_cast<unsigned>(__builtin_clz(x)); }

} // namespace mirutona::bits
