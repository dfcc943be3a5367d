// SPDX-License-Identifier: MIT
#include "core/text/utf8.h"
#include "core/text/utf8_validator.h"

#include "core/text/bidi.h"
#include "core/text/fullwidth.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace mirutona {
namespace {

Utf8Check validate(std::string_view bytes, bool vector, const std::vector<std::size_t>& cuts, bool* bidi = nullptr,
                   bool* fullwidth = nullptr, bool* cp932_fullwidth = nullptr)
{
    Utf8Validator v(vector);
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (cut <= at || cut > bytes.size()) continue;
        v.feed(bytes.substr(at, cut - at));
        at = cut;
    }
    v.feed(bytes.substr(at));
    const Utf8Check check = v.finish();
    if (bidi) *bidi = v.bidi();
    if (fullwidth) *fullwidth = v.fullwidth();
    if (cp932_fullwidth) *cp932_fullwidth = v.cp932_fullwidth();
    return check;
}

// The vector validator gives the byte-by-byte one's answers on texts made of
// the bytes where UTF-8 goes wrong, in pieces cut anywhere, and finds the
// bidi control characters and the full-width look-alikes on its way (and
// never says no to a code page 932 one, 81 40, 81 6F or 81 70, that is there).
TEST(Utf8Validator, BlocksAgreeWithBytes)
{
    static const unsigned char edges[] = {0x00, 'a', '{', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                          0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    static const char* const whole[] = {"ボ", "é", "😀", "\u202E", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF",
                                        "\u200E", "\u200F", "\u2069", "\u2066", "\u061C", "\u2028", "\u202F", "\u2065",
                                        "\u200D", "\u061B", "｛", "｝", "\u3000", "\u3001", "｜", "\uFF5C"};
    // Sequences that are right but for one thing: overlong, a surrogate, past U+10FFFF, cut short.
    static const char* const almost[] = {"\xE0\x9F\x80", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                                         "\xC0\x80", "\xC1\xBF", "\xF5\x80\x80\x80", "\xE3\x81", "\xF0\x9F\x98",
                                         "\xE3\x81\x81\x81"};
    std::mt19937 rng(7);
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const std::size_t n = rng() % 4 == 0 ? rng() % 400 : rng() % 70;
        const bool mostly_valid = rng() % 2;
        while (bytes.size() < n) {
            const unsigned pick = rng() % 100;
            if (pick < 60) bytes += static_cast<char>('a' + rng() % 26);
            else if (pick < 85 || mostly_valid) bytes += whole[rng() % std::size(whole)];
            else if (pick < 92) bytes += almost[rng() % std::size(almost)];
            else bytes += static_cast<char>(edges[rng() % std::size(edges)]);
        }
        std::vector<std::size_t> cuts;
        for (std::size_t k = rng() % 4; k > 0; --k) cuts.push_back(rng() % (bytes.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        bool bidi_by_bytes = false;
        bool bidi = false;
        bool wide_by_bytes = false;
        bool wide = false;
        bool wide_932_by_bytes = false;
        bool wide_932 = false;
        const Utf8Check by_bytes = validate(bytes, false, cuts, &bidi_by_bytes, &wide_by_bytes, &wide_932_by_bytes);
        const Utf8Check by_blocks = validate(bytes, true, cuts, &bidi, &wide, &wide_932);
        ASSERT_EQ(by_blocks.valid, by_bytes.valid) << testing::PrintToString(bytes);
        if (by_bytes.valid) {
            ASSERT_EQ(by_blocks.ascii, by_bytes.ascii) << testing::PrintToString(bytes);
            // On the way both find the bidi control characters.
            const bool has_bidi = find_bidi_control(bytes.data(), 0, bytes.size(), bytes.size()) < bytes.size();
            ASSERT_EQ(bidi, has_bidi) << testing::PrintToString(bytes);
            ASSERT_EQ(bidi_by_bytes, has_bidi) << testing::PrintToString(bytes);
            const bool has_wide = find_fullwidth(bytes.data(), 0, bytes.size(), bytes.size(), false) < bytes.size();
            ASSERT_EQ(wide, has_wide) << testing::PrintToString(bytes);
            ASSERT_EQ(wide_by_bytes, has_wide) << testing::PrintToString(bytes);
            if (find_fullwidth(bytes.data(), 0, bytes.size(), bytes.size(), true) < bytes.size()) {
                ASSERT_TRUE(wide_932) << testing::PrintToString(bytes);
                ASSERT_TRUE(wide_932_by_bytes) << testing::PrintToString(bytes);
            }
        }
        invalid += !by_bytes.valid;
    }
    EXPECT_GT(invalid, 2000);
    EXPECT_LT(invalid, 18000);
}

} // namespace
} // namespace mirutona
