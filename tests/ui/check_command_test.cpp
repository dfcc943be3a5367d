// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "colours.h"
#include "core/limits.h"
#include "report_box.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

TEST(Check, DoesNothingWithoutText)
{
    test::WindowDriver w;
    w.form().Text3->setPlainText(QStringLiteral("kept"));
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("kept"));
    EXPECT_FALSE(w.form().table.chk_done);
}

TEST(Check, SummariesReportAndColours)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("int f() {\n  if (x) {\n  }\n/* } */\n}\n}\n{ // {\n"));
    w.trigger("chk");

    EXPECT_TRUE(w.form().table.chk_done);
    EXPECT_EQ(w.text3(), QStringLiteral("6行目の}に対応する{がありません\n6行目の}が閉じられていません\n"));
    const QStringList summaries = {QStringLiteral("{5 "), QStringLiteral("{3 "), QStringLiteral("}2 "), QString(),
                                   QStringLiteral("}1 "), QStringLiteral("}0 "), QString()};
    for (int r = 1; r <= 7; ++r) {
        EXPECT_EQ(w.cell(r, 1), summaries[r - 1]) << r;
        EXPECT_EQ(w.colour(r), r == 6 ? deep_pink : white) << r;
    }
    EXPECT_FALSE(w.form().ProgressBar1->isVisible());
    EXPECT_EQ(w.form().ProgressBar1->value(), 0);

    // A second check on a new text starts again from white and empty summaries.
    w.load_clipboard(QStringLiteral("{\n{\n}\n"));
    w.grid().cells().paint_span(1, 3, pale_green);
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("1行目の{が閉じられていません\n"));
    EXPECT_EQ(w.colour(1), deep_pink);
    EXPECT_EQ(w.colour(2), white);
    EXPECT_EQ(w.colour(3), white);
    EXPECT_EQ(w.cell(1, 1), QStringLiteral("{0 "));
    EXPECT_EQ(w.cell(7, 1), QString());
}

TEST(Check, BalancedText)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("class A {\n  // }\n}\nx\n"));
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("{}の数は合ってます。\n"));
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(w.colour(r), white);
    EXPECT_EQ(w.cell(4, 1), QString());
}

// The note's line for each of its other kinds: a '}' too many, #if branches
// that differ, braces inside a literal (which the window's rules count); and
// two lines for two braces lost.
TEST(Check, NoteLineOfEachKind)
{
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"int f(int x)\n{\n    x++;\n    }\n    return x;\n}\n\nint g(void)\n{\n    return 1;\n}\n",
         "6行目の}に対応する{がありません\n6行目の}が閉じられていません\n4行目の}は余分のようです（インデントから見た推測）\n"},
        {"int f(int x)\n{\n#ifdef A\n    if (x > 1) {\n#else\n    if (x > 0) {\n#endif\n        x++;\n    }\n    return x;\n}\n",
         "2行目の{が閉じられていません\n3行目から7行目の#if/#elseの枝で{}の数が違います（コンパイラには片方しか見えません）\n"},
        {"void f()\n{\n    puts(\"{\");\n}\n", "2行目の{が閉じられていません\n3行目の文字列の中の{が数に入っています\n"},
        // Two braces alike lost: a line for each.
        {"void f(int x)\n{\n    if (x)\n        a();\n    }\n    while (x)\n        c();\n    }\n    d();\n}\n",
         "8行目の}に対応する{がありません\n8行目の}が閉じられていません\n3行目の終わりに{が抜けているようです（インデントから見た推測）\n"
         "6行目の終わりに{が抜けているようです（インデントから見た推測）\n"},
    };
    for (const auto& c : cases) {
        test::WindowDriver w;
        w.load_clipboard(QString::fromUtf8(c.text));
        w.trigger("chk");
        EXPECT_EQ(w.text3(), QString::fromUtf8(c.report));
    }
}

TEST(Check, LargestText)
{
    test::TempDir dir;
    std::string text;
    for (int i = 0; i < max_lines - 1; ++i) text += i % 2 ? "}\n" : "{\n";
    text += "{\n";
    test::write_file(dir.file("big.c"), text);
    test::WindowDriver w;
    w.load_file(QString::fromStdString(dir.file("big.c")));
    w.trigger("chk");
    EXPECT_EQ(w.text3(), QStringLiteral("32767行目の{が閉じられていません\n"
                                        "32767行目の終わりに}が抜けているようです（インデントから見た推測）\n"));
    EXPECT_EQ(w.cell(max_lines - 1, 1), QStringLiteral("}32765 "));
    EXPECT_EQ(w.colour(max_lines), deep_pink);
}

} // namespace
} // namespace mirutona
