// SPDX-License-Identifier: MIT
#include "core/check/check_results.h"

#include <gtest/gtest.h>

#include "core/report/report.h"

namespace mirutona {
namespace {

struct ResultCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> summaries; // brace_info of lines 1..n
    std::vector<std::string> report;
    std::vector<int> pink;
};

std::vector<std::string> texts(const std::vector<ReportEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
}

class ResultTable : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultTable, SummariesReportAndPinkLines)
{
    const ResultCase& c = GetParam();
    const CheckResults results(scan_lines(SourceLines(c.lines)), static_cast<int>(c.lines.size()));
    std::vector<std::string> summaries;
    for (int r = 1; r <= results.line_cnt(); ++r) summaries.push_back(results.brace_info(r));
    EXPECT_EQ(summaries, c.summaries);
    EXPECT_EQ(texts(report(results.balance())), c.report);
    EXPECT_EQ(problem_lines(results.balance()), c.pink);
    EXPECT_EQ(results.balance().balanced(), c.pink.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultTable, ::testing::Values(
    ResultCase{"NoBraces", {"a", "b"}, {"", ""}, {"{}の数は合ってます。"}, {}},
    ResultCase{"Balanced", {"int main() {", "  return 0;", "}"}, {"{3 ", "", "}1 "}, {"{}の数は合ってます。"}, {}},
    ResultCase{"OneLeftOpen", {"{", "{", "}"}, {"{0 ", "{3 ", "}2 "}, {"1行目の{が閉じられていません"}, {1}},
    ResultCase{"CloseAlone", {"}"}, {"}0 "},
               {"1行目の}に対応する{がありません", "1行目の}が閉じられていません"}, {1}},
    ResultCase{"StopAfterPair", {"{", "}", "}"}, {"{2 ", "}1 ", "}0 "},
               {"3行目の}に対応する{がありません", "3行目の}が閉じられていません"}, {3}},
    ResultCase{"StopWithOpenBracesBefore", {"{", "{ }", "", "}", "}", "} {"}, {"{4 ", "{2 }2 ", "", "}1 ", "}0 ", ""},
               {"5行目の}に対応する{がありません", "5行目の}が閉じられていません"}, {5}},
    ResultCase{"SeveralOpenInLineOrder", {"{ {", "x", "{"}, {"{0 {0 ", "", "{0 "},
               {"1行目の{が閉じられていません", "1行目の{が閉じられていません", "3行目の{が閉じられていません"}, {1, 3}},
    ResultCase{"StopReportedFirst", {"{", "{", "}", "}", "}"}, {"{4 ", "{3 ", "}2 ", "}1 ", "}0 "},
               {"5行目の}に対応する{がありません", "5行目の}が閉じられていません"}, {5}},
    ResultCase{"OpenAndStop", {"{", "x } }", ""}, {"{2 ", "}1 }0 ", ""},
               {"2行目の}に対応する{がありません", "2行目の}が閉じられていません"}, {2}},
    ResultCase{"MixedLine", {"{", "} {", "}"}, {"{2 ", "}1 {3 ", "}2 "}, {"{}の数は合ってます。"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckResults, CountsAndPartnersPerLineWithoutCap)
{
    const std::string opens(25, '{');
    const std::string closes(25, '}');
    const CheckResults r(scan_lines({opens + " }", "", closes.substr(1)}), 3);
    EXPECT_EQ(r.open_cnt(1), 25);
    EXPECT_EQ(r.close_cnt(1), 1);
    EXPECT_EQ(r.close_cnt(3), 24);
    EXPECT_EQ(r.open_pair(1, 1), 3);
    EXPECT_EQ(r.open_pair(25, 1), 1); // the innermost closes on its own line
    EXPECT_EQ(r.close_pair(1, 1), 1);
    EXPECT_EQ(r.close_pair(24, 3), 1);
    EXPECT_EQ(r.open_pair(26, 1), 0);
    EXPECT_EQ(r.open_cnt(2), 0);
    EXPECT_EQ(r.open_pair(1, 2), 0);
    EXPECT_TRUE(r.balance().balanced());
}

TEST(CheckResults, OutOfRangeLinesAreEmpty)
{
    const CheckResults r(scan_lines({"{"}), 1);
    EXPECT_EQ(r.brace_info(0), "");
    EXPECT_EQ(r.brace_info(2), "");
    EXPECT_EQ(r.open_cnt(5), 0);
    EXPECT_EQ(r.close_pair(1, -1), 0);
    const CheckResults empty;
    EXPECT_EQ(empty.brace_info(1), "");
}

} // namespace
} // namespace mirutona
