// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/limits.h"
#include "line_box.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(Load, FromMenuShowsEveryLine)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    test::write_file(path, "int main()\n{\r\n\x83\x7B}\rreturn 0;"); // LF, CR LF, CR, no final break
    test::WindowDriver w;
    w.form().Text4->setText(QStringLiteral("pending edit"));
    w.form().Text1->setText(QStringLiteral("3"));
    w.load_file(q(path));

    EXPECT_TRUE(w.platform.messages.isEmpty());
    EXPECT_EQ(w.platform.dialog_filters,
              QStringList{QStringLiteral("Cソース(*.c)|*.c|Javaソース(*.java)|*.java|その他(*.*)|*.*")});
    EXPECT_EQ(w.form().caption(), QStringLiteral("ミルトナ - ") + q(path));
    EXPECT_EQ(w.form().Label5->text(), QStringLiteral("読込行数: 4"));
    EXPECT_EQ(w.grid().rows(), 5);
    EXPECT_EQ(w.grid().cols(), 3);
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("行番号"));
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("{}有無"));
    EXPECT_EQ(w.cell(0, 2), QStringLiteral("ソース"));
    EXPECT_EQ(w.cell(3, 0), QStringLiteral("3"));
    EXPECT_EQ(w.cell(3, 2), QStringLiteral("ボ}"));
    EXPECT_EQ(w.cell(4, 2), QStringLiteral("return 0;"));
    EXPECT_EQ(w.form().table.src_line.strings(), (std::vector<std::string>{"int main()", "{", "ボ}", "return 0;"}));
    EXPECT_EQ(w.form().table.src_path, path);
    EXPECT_EQ(w.form().Text1->text(), QString()); // the pending edit is abandoned
    EXPECT_EQ(w.form().Text4->text(), QString());
}

TEST(Load, DialogsStartWhereTheLastFileWas)
{
    test::TempDir dir;
    const std::string a = dir.file("a.c");
    test::write_file(a, "a\n");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    const std::string b = dir.file("sub") + "/b.c";
    test::write_file(b, "b\n");
    test::WindowDriver w;
    const auto next_dialog_starts_in = [&] {
        w.trigger("filerd"); // cancelled
        return w.platform.dialog_folders.last();
    };
    EXPECT_EQ(next_dialog_starts_in(), QString()); // the working folder
    w.load_file(q(a));
    EXPECT_EQ(next_dialog_starts_in(), q(dir.file("")).chopped(1));
    w.drop({QUrl::fromLocalFile(q(b))});
    EXPECT_EQ(next_dialog_starts_in(), q(dir.file("sub")));
    w.load_file(q(dir.file("missing.c"))); // chosen, not loaded: still the last folder used
    EXPECT_EQ(next_dialog_starts_in(), q(dir.file("")).chopped(1));
    w.load_clipboard(QStringLiteral("x\n"));
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.dialog_folders.last(), q(dir.file("")).chopped(1));
}

TEST(Load, DropTakesTheFirstFileOnly)
{
    test::TempDir dir;
    test::write_file(dir.file("first.c"), "a\n");
    test::write_file(dir.file("second.c"), "b\nc\n");
    test::WindowDriver w;
    w.drop({QUrl(QStringLiteral("https://example.org/x.c")), QUrl::fromLocalFile(q(dir.file("first.c"))),
            QUrl::fromLocalFile(q(dir.file("second.c")))});
    EXPECT_EQ(w.form().caption(), QStringLiteral("ミルトナ ") + q(dir.file("first.c")));
    EXPECT_EQ(w.form().table.src_line.strings(), (std::vector<std::string>{"a"}));

    const test::WindowState before = w.state();
    w.drop({QUrl(QStringLiteral("https://example.org/x.c"))}); // no file: ignored
    EXPECT_EQ(w.state(), before);
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

TEST(Load, FromClipboard)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(w.form().caption(), QStringLiteral("ミルトナ -  クリップボードから読込"));
    EXPECT_EQ(w.form().table.src_line.strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.form().table.src_path, "");
    EXPECT_EQ(w.form().Label5->text(), QStringLiteral("読込行数: 2"));
}

TEST(Load, LimitsAreInclusive)
{
    test::TempDir dir;
    test::write_file(dir.file("max.c"), std::string(max_lines, '\n'));
    test::WindowDriver w;
    w.load_file(q(dir.file("max.c")));
    EXPECT_TRUE(w.platform.messages.isEmpty());
    EXPECT_EQ(w.grid().rows(), max_lines + 1);
    EXPECT_EQ(w.cell(max_lines, 0), QStringLiteral("32767"));

    w.load_clipboard(QString(max_clip_chars, QLatin1Char('\n')));
    EXPECT_TRUE(w.platform.messages.isEmpty());
    EXPECT_EQ(w.form().table.line_cnt(), max_lines);
}

// A load that fails keeps its message and says below it which file and why.
TEST(Load, FailuresSayWhy)
{
    test::TempDir dir;
    test::write_file(dir.file("empty.c"), "");
    test::write_file(dir.file("many.c"), std::string(100000, '\n'));
    test::write_file(dir.file("big.c"), "");
    ASSERT_EQ(::truncate(dir.file("big.c").c_str(), static_cast<off_t>(max_file_bytes) + 1), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        QString why;
    } rows[] = {
        {dir.file("missing.c"), QStringLiteral("ファイルが見つかりません。")},
        {dir.path(), QStringLiteral("フォルダーです。ファイルを選んでください。")},
        {dir.file("empty.c"), QStringLiteral("ファイルが空です。")},
        {dir.file("many.c"), QStringLiteral("行が多すぎます（100,000行）。読み込めるのは32,767行までです。")},
        {dir.file("big.c"), QStringLiteral("ファイルが大きすぎます。読み込めるのは64 MiBまでです。")},
        {dir.file("fifo"), QStringLiteral("通常のファイルではありません（FIFO、デバイス、ソケットなど）。")},
    };
    for (const auto& r : rows) {
        test::WindowDriver w;
        w.load_file(q(r.path));
        ASSERT_EQ(w.platform.messages, QStringList{QStringLiteral("ソースファイル読み込みを中断しました。")}) << r.path;
        EXPECT_EQ(w.platform.message_details.value(0), QStringLiteral("ファイル: ") + q(r.path) + QLatin1Char('\n') + r.why);
    }
}

} // namespace
} // namespace mirutona
