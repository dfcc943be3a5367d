// SPDX-License-Identifier: MIT
#include "core/text/line_split.h"

#include <gtest/gtest.h>

#include "core/limits.h"

namespace mirutona {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    Lines lines;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, FileAndClipboardRules)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(split_lines(c.text).strings(), c.lines);
    EXPECT_EQ(count_lines(c.text), c.lines.size());
    const auto clip = split_clipboard(c.text);
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip.value().strings(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable, ::testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"CrLfEnded", "a\r\nb\r\n", {"a", "b"}},
    SplitCase{"LastLineWithoutBreak", "a\r\nb", {"a", "b"}},
    SplitCase{"EmptyLastLine", "a\r\n\r\n", {"a", ""}},
    SplitCase{"LoneLf", "a\nb\n", {"a", "b"}},
    SplitCase{"LoneCrKeepsNextCharacter", "a\rb\rc", {"a", "b", "c"}},
    SplitCase{"CrCr", "a\r\rb", {"a", "", "b"}},
    SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
    SplitCase{"OnlyABreak", "\n", {""}},
    SplitCase{"OtherBreaksAreOrdinary", "a\f\v\xC2\x85\xE2\x80\xA8z", {"a\f\v\xC2\x85\xE2\x80\xA8z"}},
    SplitCase{"NulIsOrdinary", std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSplit, ClipboardLimitCountsCharacters)
{
    EXPECT_TRUE(split_clipboard(std::string(max_clip_chars, '\n')).ok());
    const auto over = split_clipboard(std::string(max_clip_chars + 1, 'x'));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), ClipError::too_long);

    std::string kana;
    for (int i = 0; i < max_clip_chars; ++i) kana += "ア";
    EXPECT_TRUE(split_clipboard(kana).ok());
    EXPECT_FALSE(split_clipboard(kana + "ア").ok());
}

} // namespace
} // namespace mirutona
