// SPDX-License-Identifier: MIT
// The parts of the fix the fixture pairs of the checker's and the window's
// tests do not reach: taking a brace away, a fix that would not balance, and
// placing a fix in code page 932 bytes.
#include "core/hint/brace_fix.h"
#include "core/hint/fix_apply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/line_split.h"

namespace mirutona {
namespace {

ReadHintLines reader(const std::vector<std::string>& lines)
{
    return [lines](const HintLineVisitor& visit) {
        for (const std::string& line : lines)
            if (!visit(line)) break;
        return true;
    };
}

std::string applied(const std::string& text, const BraceFix& fix)
{
    const auto out = apply_brace_fix(text, 0, fix, false);
    return out ? *out : "(not applied)";
}

TEST(BraceFix, RemovingABraceTakesItsLineWhenItStandsAlone)
{
    struct Case {
        const char* name;
        std::string text;
        std::int64_t line;
        std::size_t byte;
        std::string fixed; // the text after the fix
        std::string line_text; // the line's text after the window's fix
    };
    const Case cases[] = {
        {"a line of its own", "class A {\n    }\n    void m() {\n    }\n}\n", 2, 4, "class A {\n    void m() {\n    }\n}\n", ""},
        {"CR LF", "class A {\r\n    }\r\n}\r\n", 2, 4, "class A {\r\n}\r\n", ""},
        {"the last line", "int a;\n}\n", 2, 0, "int a;\n", ""},
        {"the last line without a break", "int a;\n}", 2, 0, "int a;", ""},
        {"before code, with its blank", "int f() {\n    } return 1;\n}\n", 2, 4, "int f() {\n    return 1;\n}\n", "    return 1;"},
        {"at the end of code", "int f() {\n    return 1; }\n}\n", 2, 14, "int f() {\n    return 1;\n}\n", "    return 1;"},
        {"one too many still", "int f() {\n    return 1; }\n}\n}\n", 2, 14, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        LineCursor cursor(c.text);
        for (std::string_view line; cursor.next(line);) lines.emplace_back(line);
        const std::string line_break = c.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const auto fix = find_remove_fix(c.line, c.byte, ScanRules{}, reader(lines), line_break);
        if (c.fixed.empty()) {
            // Still one '}' too many: no fix.
            EXPECT_FALSE(fix);
            continue;
        }
        ASSERT_TRUE(fix);
        EXPECT_EQ(fix->insert, "");
        EXPECT_EQ(applied(c.text, *fix), c.fixed);
        const auto line_fix = find_remove_line_fix(c.line, c.byte, ScanRules{}, reader(lines));
        ASSERT_TRUE(line_fix);
        EXPECT_EQ(line_fix->line, c.line);
        EXPECT_EQ(line_fix->text, c.line_text);
    }
    // Not a '}' there: nothing.
    EXPECT_FALSE(find_remove_fix(1, 0, ScanRules{}, reader({"int a;", "}"}), "\n"));
}

// A place whose brace would leave the text unbalanced gets no fix.
TEST(BraceFix, OnlyAFixThatBalances)
{
    const std::vector<std::string> lines = {"int f() {", "    if (x) {", "        a();", "    b();", "}", "}"};
    BraceHint hint{'}', 4, HintSpot::line_start, {}};
    hint.at.line = 4;
    hint.at.byte = 5;
    EXPECT_FALSE(find_brace_fix(hint, ScanRules{}, reader(lines), "\n"));
    EXPECT_FALSE(find_line_fix(hint, ScanRules{}, reader(lines)));
}

// In code page 932 a place counts the UTF-8 bytes of the characters before
// it; a second byte 0x5C or 0x7D is no character of its own.
TEST(BraceFix, PlacesInCodePage932)
{
    // "ソ" is 83 5C, "} " after it is a brace.
    const std::string text = "x = \"\x83\x5C\"; // \x83\x7D\nif (a)\n";
    BraceFix fix;
    fix.start.line = 1;
    fix.start.byte = 1 + 5 + 3 + 2; // after x = "ソ";
    fix.end = fix.start;
    fix.insert = "{";
    const auto out = apply_brace_fix(text, 0, fix, true);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "x = \"\x83\x5C\";{ // \x83\x7D\nif (a)\n");
    // A place inside a character, or beyond the line, is not in the text.
    fix.start.byte = 1 + 5 + 1;
    fix.end = fix.start;
    EXPECT_FALSE(apply_brace_fix(text, 0, fix, true));
    fix.start.line = 9;
    fix.end = fix.start;
    EXPECT_FALSE(apply_brace_fix(text, 0, fix, true));
}

} // namespace
} // namespace mirutona
