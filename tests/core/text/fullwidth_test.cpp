// SPDX-License-Identifier: MIT
#include "core/text/fullwidth.h"

#include <gtest/gtest.h>

#include "core/text/cp932_table.h"

namespace mirutona {
namespace {

// The code page 932 forms this search looks for are those iconv gives.
TEST(Fullwidth, Cp932FormsAreTheTables)
{
    const Cp932Table& t = Cp932Table::get();
    EXPECT_EQ(t.pair(0x81, 0x6F), fullwidth_open);
    EXPECT_EQ(t.pair(0x81, 0x70), fullwidth_close);
    EXPECT_EQ(t.pair(0x81, 0x40), ideographic_space);
}

// Each character at every place of texts long enough for every width of
// block, after ASCII and after Japanese text that holds near misses.
TEST(Fullwidth, FoundAtEveryPlace)
{
    const struct {
        bool cp932;
        std::string fill;  // one character, repeated
        std::string found; // the character looked for
    } rows[] = {
        {false, "a", "\xEF\xBD\x9B"},    {false, "\xE3\x80\x81", "\xEF\xBD\x9D"}, // 、
        {false, "\xEF\xBD\x81", "\xE3\x80\x80"},                                   // ａ
        {true, "a", "\x81\x6F"},         {true, "\x81\x41", "\x81\x70"},          // 、
        {true, "\x82\x81", "\x81\x40"},                                            // ａ
    };
    for (const auto& r : rows) {
        for (std::size_t before = 0; before < 150; ++before) {
            std::string text;
            while (text.size() < before) text += r.fill;
            const std::size_t at = text.size();
            text += r.found;
            for (int k = 0; k < 40; ++k) text += r.fill;
            EXPECT_EQ(find_fullwidth(text.data(), 0, text.size(), text.size(), r.cp932), at) << before << " " << r.cp932;
            EXPECT_EQ(find_fullwidth(text.data(), at + 1, text.size(), text.size(), r.cp932), text.size());
            std::size_t len = 0;
            const char32_t c = fullwidth_at(text.data() + at, r.cp932, len);
            EXPECT_EQ(len, r.found.size());
            EXPECT_NE(fullwidth_name(c)[0], '\0');
        }
    }
}

} // namespace
} // namespace mirutona
