// SPDX-License-Identifier: MIT
#include "core/text/cp932_table.h"

#include <random>

#include <gtest/gtest.h>

#include "support/iconv_reference.h"

namespace mirutona {
namespace {

// Bytes of every kind: ASCII (braces and backslashes among them), lead and
// second bytes, half-width kana, bytes that are never characters.
std::string random_bytes(std::mt19937& rng, std::size_t n)
{
    static const unsigned char pool[] = {'{', '}', '\\', 'a', '\n', '\r', 0x81, 0x83, 0x7B, 0x7D, 0x5C,
                                         0x40, 0x9F, 0xE0, 0xFC, 0xA1, 0xDF, 0x80, 0xA0, 0xFD, 0xFF, 0xEF, 0xF0};
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>(rng() % 3 == 0 ? rng() % 256 : pool[rng() % sizeof pool]);
    }
    return s;
}

// The table decodes exactly as iconv asked one character at a time, whole or
// in pieces split anywhere.
TEST(Cp932Table, DecodesAsIconvDoes)
{
    std::mt19937 rng(932);
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = random_bytes(rng, rng() % 64);
        const test::IconvDecoded expected = test::iconv_decode_cp932(bytes);
        std::string whole;
        bool replaced = false;
        EXPECT_EQ(decode_cp932(bytes, true, whole, &replaced), bytes.size());
        ASSERT_EQ(whole, expected.text) << testing::PrintToString(bytes);
        EXPECT_EQ(replaced, expected.replaced);

        std::string pieces;
        std::size_t at = 0;
        std::string carried;
        while (at < bytes.size()) {
            const std::size_t n = 1 + rng() % 5;
            const std::string piece = carried + bytes.substr(at, n);
            at += n;
            const std::size_t used = decode_cp932(piece, at >= bytes.size(), pieces, nullptr);
            carried = piece.substr(used);
        }
        ASSERT_EQ(pieces, expected.text) << testing::PrintToString(bytes);
    }
}

// A '{', '}' or '\' that is the second byte of a character is masked, every
// other one stays; and the start found before any byte is a real start.
TEST(Cp932Table, MasksExactlyTheSecondBytes)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        // Short texts, and texts of several blocks of 64 that the masking
        // takes a block at a time.
        const std::string bytes = random_bytes(rng, 1 + rng() % (round % 2 ? 64 : 400));
        const test::IconvDecoded expected = test::iconv_decode_cp932(bytes);
        std::string masked = bytes;
        mask_trail_bytes(masked.data(), masked.size(), true);
        std::string braces_only = bytes;
        mask_trail_bytes(braces_only.data(), braces_only.size());
        std::vector<bool> starts(bytes.size() + 1, false);
        for (const std::size_t s : expected.starts) starts[s] = true;
        starts[bytes.size()] = true;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '{' && c != '}' && c != '\\') continue;
            ASSERT_EQ(masked[i] == c, starts[i]) << testing::PrintToString(bytes) << " at " << i;
            ASSERT_EQ(braces_only[i] == c, c == '\\' || starts[i]) << testing::PrintToString(bytes) << " at " << i;
        }
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const std::size_t start = cp932_char_start_before(bytes.data(), bytes.size(), at);
            // The largest start, or one right after a byte below 0x40 close before.
            const bool largest = start == at || !starts[at];
            const bool after_low = start > 0 && static_cast<unsigned char>(bytes[start - 1]) < 0x40 && at - start < 256;
            ASSERT_TRUE(starts[start] && start <= at && (largest || after_low)) << testing::PrintToString(bytes) << " at " << at;
        }
    }
}

} // namespace
} // namespace mirutona
