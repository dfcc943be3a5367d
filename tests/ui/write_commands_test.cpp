#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void edit_line(test::WindowDriver& w, int r, const QString& text)
{
    w.double_click(r, 2);
    w.form().Text4->setText(text);
    QTest::keyClick(w.form().Text4, Qt::Key_Return);
}

TEST(Save, RewritesTheFileWithCrLfInItsEncoding)
{
    test::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        std::string saved;
    } cases[] = {
        {"sjis.c", "a\n\x83\x7B{\rc", "a\r\n\x83\x7B{\r\nx \x83\x7D\r\n"},
        {"utf8.c", "a\nボ{\nc\n", "a\r\nボ{\r\nx マ\r\n"},
        {"bom.c", "\xEF\xBB\xBF" "a\r\nb\r\nc", "\xEF\xBB\xBF" "a\r\nb\r\nx マ\r\n"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.bytes);
        ::chmod(path.c_str(), 0640);
        test::WindowDriver w;
        w.load_file(q(path));
        edit_line(w, 3, QStringLiteral("x マ"));
        w.trigger("filewr");
        EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("保存できました")}) << c.name;
        EXPECT_EQ(test::read_file(path), c.saved) << c.name;
        struct stat st {};
        ::stat(path.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name;
    }
}

TEST(Save, RefusedWithoutAFile)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\n"));
    w.trigger("filewr");
    EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("ファイルから読み込んでいません。")});
}

TEST(ClipboardCopy, EveryLineEndsWithCrLf)
{
    test::WindowDriver w;
    w.trigger("clip_wr"); // nothing loaded: nothing happens
    EXPECT_EQ(w.platform.clipboard_writes, 0);
    w.load_clipboard(QStringLiteral("a\nボ\n\nc"));
    w.trigger("clip_wr");
    EXPECT_EQ(w.platform.clip, QStringLiteral("a\r\nボ\r\n\r\nc\r\n"));
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

TEST(CsvExport, BeforeAndAfterACheck)
{
    test::TempDir dir;
    const std::string source = dir.file("a.c");
    test::write_file(source, "int main() {\n  puts(\"\x83\x7B\");\n");
    test::WindowDriver w;
    w.load_file(q(source));
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.dialog_filters.last(), QStringLiteral("csvファイル(*.csv)|*.csv"));
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力を中断しました。")); // cancelled

    const std::string csv = dir.file("out.csv");
    w.platform.dialog_answers.push_back(q(csv));
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力できました。"));
    EXPECT_EQ(test::read_file(csv), "1,\"\",\"int main() {\"\r\n2,\"\",\"  puts(\"\"\x83\x7B\"\");\"\r\n");

    w.trigger("chk");
    edit_line(w, 2, QStringLiteral("}"));
    w.platform.dialog_answers.push_back(q(csv));
    w.trigger("csv_out");
    // The last check's summaries, as the grid shows them, beside the edited line.
    EXPECT_EQ(test::read_file(csv), "1,\"{0 \",\"int main() {\"\r\n2,\"\",\"}\"\r\n");
    EXPECT_EQ(w.form().table.src_path, source);

    edit_line(w, 2, QStringLiteral("😀"));
    w.platform.dialog_answers.push_back(q(csv));
    w.trigger("csv_out");
    EXPECT_EQ(test::read_file(csv), "\xEF\xBB\xBF" "1,\"{0 \",\"int main() {\"\r\n2,\"\",\"😀\"\r\n");

    w.platform.dialog_answers.push_back(q(dir.path())); // a folder cannot be written
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力を中断しました。"));
}

TEST(CsvExport, NothingWithoutText)
{
    test::WindowDriver w;
    w.trigger("csv_out");
    EXPECT_TRUE(w.platform.dialog_filters.isEmpty());
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

} // namespace
} // namespace mirutona
