// SPDX-License-Identifier: MIT
#include "core/text/line_split.h"

#include <random>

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
    EXPECT_EQ(count_line_breaks(c.text).lines, c.lines.size());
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

struct BreaksCase {
    const char* name;
    std::string text;
    std::size_t crlf, lf, cr;
    bool last_break;
    LineBreak most_used;
};

class BreaksTable : public ::testing::TestWithParam<BreaksCase> {};

TEST_P(BreaksTable, CountedByKind)
{
    const BreaksCase& c = GetParam();
    const LineBreaks b = count_line_breaks(c.text);
    EXPECT_EQ(b.crlf, c.crlf);
    EXPECT_EQ(b.lf, c.lf);
    EXPECT_EQ(b.cr, c.cr);
    EXPECT_EQ(b.last_break, c.last_break);
    EXPECT_EQ(b.most_used(), c.most_used);
}

// Long enough texts that the 16-byte blocks see pairs inside and across
// their edges, and that a count no byte can hold is summed on the way.
std::string repeated(std::string_view line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, BreaksTable, ::testing::Values(
    BreaksCase{"Empty", "", 0, 0, 0, false, LineBreak::crlf},
    BreaksCase{"NoBreak", "int a;", 0, 0, 0, false, LineBreak::crlf},
    BreaksCase{"Lf", repeated("int a;\n", 9), 0, 9, 0, true, LineBreak::lf},
    BreaksCase{"CrLf", repeated("ab\r\n", 20), 20, 0, 0, true, LineBreak::crlf},
    BreaksCase{"MoreThanAByteCounts", repeated("\r\n", 3000) + repeated("\n", 600), 3000, 600, 0, true, LineBreak::crlf},
    BreaksCase{"Cr", repeated("abcdefg\r", 7) + "x", 0, 0, 7, false, LineBreak::cr},
    BreaksCase{"PairAcrossABlockEdge", std::string(16, 'a') + "\r\n" + std::string(15, 'b') + "\r\n", 2, 0, 0, true, LineBreak::crlf},
    BreaksCase{"FirstByteIsABreak", "\nx\r\n", 1, 1, 0, true, LineBreak::crlf},
    BreaksCase{"LfCrIsNoPair", repeated("a\n\r", 6), 0, 6, 6, true, LineBreak::crlf},
    BreaksCase{"MostlyLf", "a\r\nb\nc\nd\re\n", 1, 3, 1, true, LineBreak::lf},
    BreaksCase{"MostlyCr", "a\rb\rc\r\nd\n", 1, 1, 2, true, LineBreak::cr},
    BreaksCase{"TieGoesToCrLf", "a\r\nb\n", 1, 1, 0, true, LineBreak::crlf},
    BreaksCase{"LoneKindsTiedGoToCrLf", "a\rb\n", 0, 1, 1, true, LineBreak::crlf}),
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

// The block counts (64 bytes at a time) against a byte-by-byte count: CR LF
// pairs split across blocks and pieces, runs of CRs, breaks at a block's ends.
TEST(LineSplit, BreaksCountedInBlocksAsByteByByte)
{
    std::mt19937 rng(7);
    const char alphabet[] = {'\r', '\n', 'x', '\r', '\n'};
    for (int round = 0; round < 400; ++round) {
        std::string text(rng() % 300, 'x');
        for (char& c : text) c = alphabet[rng() % sizeof alphabet];
        for (const char before : {'\0', '\r', '\n'}) {
            std::size_t expected = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char prev = i == 0 ? before : text[i - 1];
                expected += text[i] == '\r' || (text[i] == '\n' && prev != '\r');
            }
            EXPECT_EQ(count_breaks(text, before), expected) << round;
        }
    }
}

} // namespace
} // namespace mirutona
