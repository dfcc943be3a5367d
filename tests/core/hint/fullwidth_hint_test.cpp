// SPDX-License-Identifier: MIT
#include "core/hint/fullwidth_hint.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/check/brace_scan.h"
#include "core/hint/brace_fix.h"
#include "core/hint/fix_apply.h"
#include "core/report/report.h"
#include "support/hint_lines.h"

namespace mirutona {

namespace {

using test::lines_of;
using test::read_lines;

struct Case {
    const char* name;
    const char* text;
    bool literals = false;  // read with --ignore-literals
    std::int64_t line = 0;  // the note expected, 0 for none
    HintSpot spot = HintSpot::fullwidth;
    std::int64_t column = 0;
};

// "　" is U+3000, what an input method gives for a space.
const Case cases[] = {
    // The commonest: "        }" typed with the input method on.
    {"CloseTypedWide",
     "int main(void) {\n"
     "    for (i = 0; i < 3; i++) {\n"
     "　　　　printf(\"%d\", i);\n"
     "　　　　｝\n"
     "    return 0;\n"
     "}",
     false, 4, HintSpot::fullwidth, 9},
    {"OpenTypedWide",
     "class A {\n"
     "    void f() ｛\n"
     "        g();\n"
     "    }\n"
     "}",
     false, 2, HintSpot::fullwidth, 14},
    // In a comment it is no brace to a compiler either: indentation speaks.
    {"InCommentIsNotTheBrace",
     "int main(void) {\n"
     "    for (i = 0; i < 3; i++) {\n"
     "        g(i); // ｝\n"
     "    return 0;\n"
     "}",
     false, 4, HintSpot::line_start, 5},
    // In a string the window's rules count it, --ignore-literals does not.
    {"InStringWindowRules",
     "int main(void) {\n"
     "    if (x) {\n"
     "        puts(\"｝\");\n"
     "    return 0;\n"
     "}",
     false, 3, HintSpot::fullwidth, 15},
    {"InStringIgnoringLiterals",
     "int main(void) {\n"
     "    if (x) {\n"
     "        puts(\"｝\");\n"
     "    return 0;\n"
     "}",
     true, 4, HintSpot::line_start, 5},
    // Read as '}', it would close what nothing opened: not the brace.
    {"WhereItCannotBalance",
     "int s = 1;｝\n"
     "void f() {\n"
     "    if (x) {\n"
     "        g();\n"
     "    h();\n"
     "}",
     false, 5, HintSpot::line_start, 5},
    // Two that would each balance: the one nearest where indentation points.
    {"TwoTheNearestWins",
     "void f() {\n"
     "    if (a) {\n"
     "        g(\"｝\");\n"
     "    }\n"
     "    if (x) {\n"
     "        g();\n"
     "　　｝\n"
     "    h();\n"
     "}",
     false, 7, HintSpot::fullwidth, 5},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FullwidthHint : public testing::TestWithParam<Case> {};

// The note, and its fix: applied, the text balances and nothing else changes.
TEST_P(FullwidthHint, NamesTheLookAlikeThatBalances)
{
    const Case& c = GetParam();
    const std::vector<std::string> lines = lines_of(c.text);
    const ScanRules rules{c.literals, Language::c};
    const std::vector<BraceHint> hints = find_hints_with_fullwidth(rules, read_lines(lines));
    if (c.line == 0) {
        EXPECT_TRUE(hints.empty());
        return;
    }
    ASSERT_EQ(hints.size(), 1u);
    const BraceHint* hint = &hints.front();
    EXPECT_EQ(hint->line, c.line);
    EXPECT_EQ(hint->spot, c.spot);
    EXPECT_EQ(hint->at.column, c.column);
    if (c.spot != HintSpot::fullwidth) return;

    const char* wide = hint->brace == '{' ? "｛" : "｝";
    EXPECT_EQ(hint_text(*hint), std::to_string(c.line) + "行目の" + wide + "は全角です。半角の" + hint->brace + "なら数が合います");
    const auto fix = find_brace_fix(*hint, rules, read_lines(lines), "\n");
    ASSERT_TRUE(fix);
    std::string text = c.text;
    const auto fixed = apply_brace_fix(text, 0, *fix, false);
    ASSERT_TRUE(fixed);
    if (!c.literals) {
        EXPECT_TRUE(check_text(*fixed).balanced()) << *fixed;
    }
    EXPECT_EQ(fixed->size() + 2, text.size());

    const auto line_fix = find_line_fix(*hint, rules, read_lines(lines));
    ASSERT_TRUE(line_fix);
    EXPECT_EQ(line_fix->line, c.line);
    EXPECT_EQ(line_fix->text, lines_of(*fixed)[static_cast<std::size_t>(c.line - 1)]);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullwidthHint, testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

// Two '}' too many and no look-alike can balance the text: reading stops
// there, however long the text goes on (binary input is read as such).
TEST(FullwidthHintReading, StopsWhereNoLookAlikeCanBalance)
{
    const std::vector<std::string> start{"｛", "}", "}", "}"};
    std::int64_t read = 0;
    const auto hints = find_hints_with_fullwidth(ScanRules{}, [&](const HintLineVisitor& visit) {
        for (std::size_t i = 0; i < 100000; ++i) {
            ++read;
            if (!visit(i < start.size() ? start[i] : "x ｝;")) break;
        }
        return true;
    });
    EXPECT_TRUE(hints.empty());
    EXPECT_LT(read, 20);
}

} // namespace

} // namespace mirutona
