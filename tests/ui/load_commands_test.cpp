#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/limits.h"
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
    EXPECT_EQ(w.form().windowTitle(), QStringLiteral("ミルトナ - ") + q(path));
    EXPECT_EQ(w.form().Label5->text(), QStringLiteral("読込行数: 4"));
    EXPECT_EQ(w.grid().rows(), 5);
    EXPECT_EQ(w.grid().cols(), 3);
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("行番号"));
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("{}有無"));
    EXPECT_EQ(w.cell(0, 2), QStringLiteral("ソース"));
    EXPECT_EQ(w.cell(3, 0), QStringLiteral("3"));
    EXPECT_EQ(w.cell(3, 2), QStringLiteral("ボ}"));
    EXPECT_EQ(w.cell(4, 2), QStringLiteral("return 0;"));
    EXPECT_EQ(w.form().table.src_line, (std::vector<std::string>{"int main()", "{", "ボ}", "return 0;"}));
    EXPECT_EQ(w.form().table.src_path, path);
    EXPECT_EQ(w.form().Text1->text(), QString()); // the pending edit is abandoned
    EXPECT_EQ(w.form().Text4->text(), QString());
}

TEST(Load, DropTakesTheFirstFileOnly)
{
    test::TempDir dir;
    test::write_file(dir.file("first.c"), "a\n");
    test::write_file(dir.file("second.c"), "b\nc\n");
    test::WindowDriver w;
    w.drop({QUrl(QStringLiteral("https://example.org/x.c")), QUrl::fromLocalFile(q(dir.file("first.c"))),
            QUrl::fromLocalFile(q(dir.file("second.c")))});
    EXPECT_EQ(w.form().windowTitle(), QStringLiteral("ミルトナ ") + q(dir.file("first.c")));
    EXPECT_EQ(w.form().table.src_line, (std::vector<std::string>{"a"}));

    const test::WindowState before = w.state();
    w.drop({QUrl(QStringLiteral("https://example.org/x.c"))}); // no file: ignored
    EXPECT_EQ(w.state(), before);
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

TEST(Load, FromClipboard)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(w.form().windowTitle(), QStringLiteral("ミルトナ -  クリップボードから読込"));
    EXPECT_EQ(w.form().table.src_line, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.form().table.src_path, "");
    EXPECT_EQ(w.form().Label5->text(), QStringLiteral("読込行数: 2"));
}

// Every failed load shows its message and leaves the window, the text and
// the results exactly as they were.
TEST(Load, FailedLoadsChangeNothing)
{
    test::TempDir dir;
    const std::string good = dir.file("good.c");
    test::write_file(good, "{\n{\n}\n");
    test::write_file(dir.file("empty.c"), "");
    test::write_file(dir.file("over.c"), std::string(max_lines + 1, '\n'));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

    test::WindowDriver w;
    w.load_file(q(good));
    w.trigger("chk");
    const test::WindowState before = w.state();
    ASSERT_TRUE(before.chk_done);

    const QString aborted = QStringLiteral("ソースファイル読み込みを中断しました。");
    const struct {
        const char* what;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"cancelled dialog", [&] { w.trigger("filerd"); }, aborted},
        {"missing file", [&] { w.load_file(q(dir.file("missing.c"))); }, aborted},
        {"directory", [&] { w.load_file(q(dir.path())); }, aborted},
        {"fifo", [&] { w.load_file(q(dir.file("fifo"))); }, aborted},
        {"empty file", [&] { w.load_file(q(dir.file("empty.c"))); }, aborted},
        {"too many lines", [&] { w.load_file(q(dir.file("over.c"))); }, aborted},
        {"path through a file", [&] { w.load_file(q(good + "/x")); }, aborted},
        {"dropped directory", [&] { w.drop({QUrl::fromLocalFile(q(dir.path()))}); }, aborted},
        {"dropped missing file", [&] { w.drop({QUrl::fromLocalFile(q(dir.file("gone.c")))}); }, aborted},
        {"no clipboard text", [&] { w.platform.clip_has_text = false; w.trigger("clip_rd"); },
         QStringLiteral("クリップボードにテキストがありません")},
        {"empty clipboard text", [&] { w.load_clipboard(QString()); }, QStringLiteral("クリップボードにテキストがありません")},
        {"clipboard too long", [&] { w.load_clipboard(QString(max_clip_chars + 1, QLatin1Char('x'))); },
         QStringLiteral("クリップボードのテキストが長すぎます。読み込めるのは32767文字までです。")},
    };
    for (const auto& c : cases) {
        w.platform.messages.clear();
        c.act();
        EXPECT_EQ(w.platform.messages, QStringList{c.message}) << c.what;
        EXPECT_TRUE(w.state() == before) << c.what;
    }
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

} // namespace
} // namespace mirutona
