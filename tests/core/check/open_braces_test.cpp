// SPDX-License-Identifier: MIT
#include "core/check/open_braces.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace mirutona {
namespace {

std::vector<std::uint64_t> held(const OpenBraces& open)
{
    std::vector<std::uint64_t> out;
    open.for_each([&](std::uint64_t o) { out.push_back(o); });
    return out;
}

// Random runs of opening and closing, as a scan makes them, beside a plain stack.
TEST(OpenBraces, BehavesAsAStack)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 200; ++round) {
        OpenBraces open;
        std::vector<std::uint64_t> stack;
        std::uint64_t ordinal = 0;
        for (int step = 0; step < 2000; ++step) {
            // Bias the walk so that stacks grow deep and runs and gaps of every size occur.
            const bool push = stack.empty() || rng() % 100 < 55;
            ordinal += 1 + (rng() % 50 == 0 ? rng() % 100000 : 0);
            if (push) {
                open.push(ordinal);
                stack.push_back(ordinal);
            } else {
                ASSERT_EQ(open.top(), stack.back());
                open.pop();
                stack.pop_back();
            }
            ASSERT_EQ(open.size(), stack.size());
        }
        ASSERT_EQ(held(open), stack);
    }
}

// Ten million braces opened in a row take one run; one left open on each of a
// million lines between closed ones takes about a byte each.
TEST(OpenBraces, StaysSmall)
{
    OpenBraces row;
    for (std::uint64_t o = 1; o <= 10'000'000; ++o) row.push(o);
    EXPECT_EQ(row.size(), 10'000'000u);
    EXPECT_EQ(row.bytes_used(), 0u);

    OpenBraces spread;
    std::uint64_t ordinal = 0;
    for (int line = 0; line < 1'000'000; ++line) {
        spread.push(++ordinal); // { {} on every line
        ++ordinal;
        ++ordinal;
    }
    EXPECT_LE(spread.bytes_used(), 1'100'000u);
    std::uint64_t expect = 1;
    bool in_order = true;
    spread.for_each([&](std::uint64_t o) {
        in_order = in_order && o == expect;
        expect += 3;
    });
    EXPECT_TRUE(in_order);
}

} // namespace
} // namespace mirutona
