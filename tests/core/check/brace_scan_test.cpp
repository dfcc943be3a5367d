// SPDX-License-Identifier: MIT
#include "core/check/brace_scan.h"

#include <random>

#include <gtest/gtest.h>

#include "support/reference_scan.h"

namespace mirutona {

bool operator==(const brace_rec& a, const brace_rec& b)
{
    return a.brace == b.brace && a.pos == b.pos && a.pair == b.pair;
}

void PrintTo(const brace_rec& r, std::ostream* os) { *os << "(" << r.brace << "," << r.pos << "," << r.pair << ")"; }

namespace {

struct ScanCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<brace_rec> records;
    int stop_line;
};

std::string join(const std::vector<std::string>& lines, const char* sep)
{
    std::string out;
    for (const auto& l : lines) out += l + sep;
    return out;
}

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, LinesTextAndReferenceAgree)
{
    const ScanCase& c = GetParam();
    const ScanResult by_lines = scan_lines(SourceLines(c.lines));
    EXPECT_EQ(by_lines.brace_list, c.records);
    EXPECT_EQ(by_lines.stop_line, c.stop_line);

    const ScanResult reference = test::reference_scan(c.lines);
    EXPECT_EQ(reference.brace_list, c.records);
    EXPECT_EQ(reference.stop_line, c.stop_line);

    for (const char* sep : {"\n", "\r\n", "\r"}) {
        const ScanResult by_text = scan_text(join(c.lines, sep));
        EXPECT_EQ(by_text.brace_list, c.records) << "line break " << testing::PrintToString(sep);
        EXPECT_EQ(by_text.stop_line, c.stop_line);
        EXPECT_EQ(test::window_balance(check_text(join(c.lines, sep)), by_lines).unmatched, balance_of(by_lines).unmatched);
    }
}

const std::string long_line = std::string(40000, ' ') + "{";

INSTANTIATE_TEST_SUITE_P(Cases, ScanTable, ::testing::Values(
    ScanCase{"NoBraces", {"int a;", "", "return 0;"}, {}, 0},
    ScanCase{"PairOnOneLine", {"", "", "", "{ }"}, {{'{', 4, 4}, {'}', 4, 4}}, 0},
    ScanCase{"CloseFirstStopsTheScan", {"}", "{", "}"}, {{'}', 1, 0}}, 1},
    ScanCase{"LineComment", {"a = b; // }"}, {}, 0},
    ScanCase{"BlockCommentThenClose", {"", "", "", "", "", "", "/* { */ }"}, {{'}', 7, 0}}, 7},
    ScanCase{"SlashStarSlashOpensAndCloses", {"x /*/ {"}, {{'{', 1, 0}}, 0},
    ScanCase{"BlockOpenedAfterLineComment", {"", "// see /*", "}"}, {}, 0},
    ScanCase{"LineCommentInsideBlockStillCounts", {"{ /* // */ }"}, {{'{', 1, 0}}, 0},
    ScanCase{"QuotesMeanNothing", {"printf(\"{\");"}, {{'{', 1, 0}}, 0},
    ScanCase{"InnermostPartner", {"{", "{", "}"}, {{'{', 1, 0}, {'{', 2, 3}, {'}', 3, 2}}, 0},
    ScanCase{"StarSlashWithoutOpenComment", {"*/ }", ""}, {{'}', 1, 0}}, 1},
    ScanCase{"EmptyBlockComment", {"/**/ {", "}"}, {{'{', 1, 2}, {'}', 2, 1}}, 0},
    ScanCase{"BlockSpansLines", {"/* {", "}", "*/ {", "}"}, {{'{', 3, 4}, {'}', 4, 3}}, 0},
    ScanCase{"CloseAfterLineCommentKeepsLineIgnored", {"/* a", "// */ {", "{"}, {{'{', 3, 0}}, 0},
    ScanCase{"MarkersDoNotCrossLines", {"/", "* {", "}"}, {{'{', 2, 3}, {'}', 3, 2}}, 0},
    ScanCase{"StopMidLineSkipsTheRest", {"{ } } {", "{"}, {{'{', 1, 1}, {'}', 1, 1}, {'}', 1, 0}}, 1},
    ScanCase{"StopLeavesOpenBraces", {"{", "{ }", "}", "}"},
             {{'{', 1, 3}, {'{', 2, 2}, {'}', 2, 2}, {'}', 3, 1}, {'}', 4, 0}}, 4},
    ScanCase{"JapaneseAroundBraces", {"ボ{マ", "// ｝}", "マ}"}, {{'{', 1, 3}, {'}', 3, 1}}, 0},
    ScanCase{"LineLongerThan16Bits", {long_line, "}"}, {{'{', 1, 2}, {'}', 2, 1}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BraceScan, ProgressRunsBeforeEachScannedLineOnly)
{
    std::vector<int> seen;
    const ScanResult r = scan_lines({"{", "}", "}", "{"}, [&](int i) { seen.push_back(i); });
    EXPECT_EQ(r.stop_line, 3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// Random texts made of the characters that matter, compared with the
// literal reference; line breaks vary so the one-pass text scan is covered too.
TEST(BraceScan, AgreesWithReferenceOnRandomTexts)
{
    std::mt19937 rng(20261213);
    const std::string alphabet = "{}/*  ax\"\t";
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> lines(rng() % 12);
        std::string text;
        std::string previous_break;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            std::string& line = lines[n];
            const std::size_t len = rng() % 40;
            for (std::size_t k = 0; k < len; ++k) {
                const std::size_t pick = rng() % 11;
                line += pick == 10 ? std::string("ボ") : std::string(1, alphabet[pick]);
            }
            text += line;
            const bool last = n + 1 == lines.size();
            if (last && !line.empty() && rng() % 2) break; // a last line without a break
            std::string br = breaks[rng() % 3];
            if (previous_break == "\r" && line.empty() && br == "\n") br = "\r\n"; // would join the CR before
            text += br;
            previous_break = br;
        }
        const ScanResult expected = test::reference_scan(lines);
        const ScanResult by_lines = scan_lines(SourceLines(lines));
        const ScanResult by_text = scan_text(text);
        ASSERT_EQ(by_lines.brace_list, expected.brace_list) << text;
        ASSERT_EQ(by_lines.stop_line, expected.stop_line) << text;
        ASSERT_EQ(by_text.brace_list, expected.brace_list) << text;
        ASSERT_EQ(by_text.stop_line, expected.stop_line) << text;
        const Balance streamed = test::window_balance(check_text(text), expected);
        ASSERT_EQ(streamed.unmatched, balance_of(expected).unmatched) << text;
        ASSERT_EQ(streamed.stop_line, expected.stop_line) << text;
    }
}

} // namespace
} // namespace mirutona
