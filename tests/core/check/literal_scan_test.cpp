// SPDX-License-Identifier: MIT
#include "core/check/literal_scan.h"

#include <random>

#include <gtest/gtest.h>

#include "core/files/file_read.h"
#include "core/report/source_check.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

// Every problem of a text as "LINE:COLUMN" and the brace, in order.
std::string problems(const std::string& text, Language language, std::size_t piece = default_piece_size)
{
    test::TempDir dir;
    test::write_file(dir.file("a"), text);
    auto file = RegularFile::open(dir.file("a"));
    const ScanRules rules{true, language};
    const auto summary = summarize_source(file.value().fd(), rules, piece);
    std::string out;
    const auto reported = report_problems(file.value().fd(), summary.value(), [&](const Diagnostic& d) {
        if (d.kind == Diagnostic::Kind::bidi_control || d.kind == Diagnostic::Kind::lost_brace) return;
        if (!out.empty()) out += ' ';
        out.append(std::to_string(d.line)).append(":").append(std::to_string(d.column));
        out += d.brace;
        if (d.kind == Diagnostic::Kind::unmatched_close) out += '!';
    }, piece);
    EXPECT_TRUE(reported.ok());
    return out;
}

struct LiteralCase {
    const char* name;
    std::string text;
    std::string c;    // problems when read as C
    std::string java; // and as Java
};

class LiteralTable : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralTable, BracesOutsideLiteralsAndCommentsOnly)
{
    const LiteralCase& t = GetParam();
    EXPECT_EQ(problems(t.text, Language::c), t.c);
    EXPECT_EQ(problems(t.text, Language::java), t.java);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiteralTable, ::testing::Values(
    LiteralCase{"BraceInString", "printf(\"{\\n\");\n", "", ""},
    LiteralCase{"BraceInCharacter", "char c = '{'; c = '}';\n", "", ""},
    LiteralCase{"EscapedQuotes", "s = \"a\\\"{\"; c = '\\''; {\n", "1:23{", "1:23{"},
    LiteralCase{"EscapedBackslashEndsTheLiteral", "c = '\\\\'; {\n", "1:11{", "1:11{"},
    LiteralCase{"QuoteInCharacter", "q = '\"'; {}\n", "", ""},
    LiteralCase{"CommentsAreReal", "// {\n/* } */\nint a; // see /*\n}\n", "4:1}!", "4:1}!"},
    LiteralCase{"StarSlashOutsideACommentIsCode", "a = b */ c; }\n", "1:13}!", "1:13}!"},
    LiteralCase{"LineCommentContinuedInC", "// path C:\\\n{\n", "", "2:1{"},
    LiteralCase{"SpacesBeforeTheLineBreakStillContinue", "// a \\  \r\n{\r\n", "", "2:1{"},
    LiteralCase{"StringContinuedInC", "s = \"a\\\n{\";\n", "", "2:1{"},
    LiteralCase{"UnclosedLiteralEndsWithItsLine", "#error don't\n{\n", "2:1{", "2:1{"},
    LiteralCase{"JavaTextBlock", "s = \"\"\"\n  { \" } \"\"\n  \"\"\";\n", "2:3{", ""},
    LiteralCase{"EmptyStringThenCode", "s = \"\"; {\n", "1:9{", "1:9{"},
    LiteralCase{"DigitSeparator", "int x = 1'000'000; {\n", "1:20{", "1:20{"},
    LiteralCase{"PrefixedLiterals", "w = L'{'; u = u8\"}\";\n", "", ""},
    LiteralCase{"TabsAndWideCharactersInColumns", "/* ボ */\t{\n", "1:17{", "1:17{"},
    // Java reads \u escapes first, as javac does; C reads them as they are.
    LiteralCase{"JavaUnicodeBrace", "\\u007B\n", "", "1:1{"},
    LiteralCase{"JavaUnicodeLineBreakEndsAComment", "// a \\u000A {\n", "", "1:13{"},
    LiteralCase{"JavaUnicodeQuotes", "c = \\u0027}\\u0027; {\n", "1:11}!", "1:20{"},
    LiteralCase{"JavaEscapedBackslashStartsNoEscape", "s = \"\\\\u007B\"; {\n", "1:16{", "1:16{"},
    LiteralCase{"JavaThirdBackslashStartsOne", "\\\\\\u007B\n", "", "1:3{"},
    LiteralCase{"JavaManyUs", "\\uuu007D\n", "", "1:1}!"},
    LiteralCase{"JavaBrokenEscapeIsText", "\\u007G {\n", "1:8{", "1:8{"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan carries its state from piece to piece: any split gives the same.
TEST(LiteralScan, PiecesDoNotMatter)
{
    std::mt19937 rng(11);
    const std::string alphabet[] = {"{", "}", "\"", "'", "\\", "/", "*", "\n", "\r\n", " ", "1", "a", "\"\"\""};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int k = 0, n = 20 + static_cast<int>(rng() % 200); k < n; ++k) text += alphabet[rng() % std::size(alphabet)];
        for (const Language language : {Language::c, Language::java}) {
            ASSERT_EQ(problems(text, language, 16), problems(text, language)) << testing::PrintToString(text);
        }
    }
}

} // namespace
} // namespace mirutona
