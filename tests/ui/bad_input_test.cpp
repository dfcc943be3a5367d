// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/limits.h"
#include "line_box.h"
#include "support/file_state.h"
#include "support/temp_dir.h"
#include "window_driver.h"

namespace mirutona {
namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Everything under a folder: each entry's bytes, kind, mode, owner and inode.
std::map<std::string, test::FileState> disk(const std::string& root) { return test::tree_state(root); }

const QString aborted = QStringLiteral("ソースファイル読み込みを中断しました。");
const QString csv_aborted = QStringLiteral("CSV出力を中断しました。");

// Every kind of bad input meets a clear message (or, for data that is not a
// file, nothing), and neither the loaded text nor any file on disk changes.
// Inputs that are odd but valid load, and then cannot be written back wrongly.
TEST(BadInput, ClearAnswerAndNothingLost)
{
    test::TempDir dir;
    const std::string good = dir.file("good.c");
    test::write_file(good, "int main() {\r\n  return 0;\r\n");
    test::write_file(dir.file("empty.c"), "");
    test::write_file(dir.file("bom.c"), "\xEF\xBB\xBF");
    test::write_file(dir.file("max.c"), std::string(max_lines, '\n'));
    test::write_file(dir.file("over.c"), std::string(max_lines + 1, '\n'));
    test::write_file(dir.file("binary.bin"), std::string("\x7F" "ELF\0\0\x01{\0\xFF\n\0}", 13));
    test::write_file(dir.file("invalid.c"), "\x80{\xFF\x85}\n");
    test::write_file(dir.file("one_line.c"), std::string(1 << 20, 'x') + "{");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("sub"));
    test::write_file(dir.file("sub/a.c"), "a\n");
    fs::create_directory(dir.file("out.csv"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.csv").c_str(), 0600), 0);
    fs::create_symlink("loop.csv", dir.file("loop.csv"));
    fs::create_symlink("nowhere.csv", dir.file("dangling.csv"));
    const bool root = test::running_as_root();
    if (root) {
        ASSERT_EQ(::mknod(dir.file("null.csv").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    // Two names that show alike: bytes that are not UTF-8, and U+FFFD itself.
    test::write_file(dir.file("bad\xFF.c"), "{\n");
    test::write_file(dir.file("bad\xEF\xBF\xBD.c"), "}\n");
    fs::create_directory(dir.file("pub"));
    const std::string shared = dir.file("pub/shared.c");
    test::write_file(dir.file("secret.c"), "secret\n");

    test::WindowDriver w;
    const auto load = [&](const std::string& path) { w.load_file(q(path)); };
    const auto drop = [&](const std::string& path) { w.drop({QUrl::fromLocalFile(q(path))}); };
    const auto loaded = [&](int lines) { return [&w, lines] { return w.form().table.line_cnt() == lines; }; };

    const struct {
        const char* what;
        std::function<void()> prepare; // brings the window to where the bad input meets it
        std::function<void()> act;
        QStringList messages;
        std::function<bool()> loads; // for input that loads: what it loads; otherwise nothing changes
        QStringList questions = {};  // each answered with its default
    } rows[] = {
        {"missing file", {}, [&] { load(dir.file("missing.c")); }, {aborted}, {}},
        {"a folder", {}, [&] { load(dir.path()); }, {aborted}, {}},
        {"a path through a regular file", {}, [&] { load(good + "/x"); }, {aborted}, {}},
        {"a FIFO", {}, [&] { load(dir.file("fifo")); }, {aborted}, {}},
        {"a device", {}, [&] { load("/dev/zero"); }, {aborted}, {}},
        {"an empty file", {}, [&] { load(dir.file("empty.c")); }, {aborted}, {}},
        {"a byte order mark only", {}, [&] { load(dir.file("bom.c")); }, {aborted}, {}},
        {"32768 lines", {}, [&] { load(dir.file("over.c")); }, {aborted}, {}},
        {"a cancelled dialog", {}, [&] { w.trigger("filerd"); }, {aborted}, {}},
        {"a dropped folder", {}, [&] { drop(dir.path()); }, {aborted}, {}},
        {"a dropped FIFO", {}, [&] { drop(dir.file("fifo")); }, {aborted}, {}},
        {"a dropped file that is gone", {}, [&] { drop(dir.file("gone.c")); }, {aborted}, {}},
        {"dropped data with no file", {}, [&] { w.drop({QUrl(QStringLiteral("https://example.org/a.c"))}); }, {}, {}},
        {"a clipboard without text", {}, [&] { w.platform.clip_has_text = false; w.trigger("clip_rd"); },
         {QStringLiteral("クリップボードにテキストがありません")}, {}},
        {"empty clipboard text", {}, [&] { w.load_clipboard(QString()); }, {QStringLiteral("クリップボードにテキストがありません")}, {}},
        {"clipboard text of 32768 characters", {}, [&] { w.load_clipboard(QString(max_clip_chars + 1, QLatin1Char('x'))); },
         {QStringLiteral("クリップボードのテキストが長すぎます。読み込めるのは32767文字までです。")}, {}},
        {"a CSV target that is a folder", {}, [&] { w.platform.dialog_answers.push_back(q(dir.file("out.csv"))); w.trigger("csv_out"); },
         {QStringLiteral("CSV出力を中断しました。")}, {}},
        {"saving a line the file's encoding cannot hold",
         [&] { w.double_click(2, 2); w.form().Text4->setText(QStringLiteral("😀")); QTest::keyClick(w.form().Text4, Qt::Key_Return); },
         [&] { w.trigger("filewr"); },
         {QStringLiteral("2行目にファイルの文字コードで書けない文字があります。保存を中断しました。ファイルは元のままです。")}, {}},
        {"saving where the folder is gone",
         [&] { load(dir.file("sub/a.c")); fs::rename(dir.file("sub"), dir.file("moved")); test::write_file(dir.file("sub"), "x"); },
         [&] { w.trigger("filewr"); }, {QStringLiteral("ファイルに保存できませんでした。ファイルは元のままです。")}, {}},
        {"CSV onto a FIFO", {}, [&] { w.platform.dialog_answers.push_back(q(dir.file("fifo.csv"))); w.trigger("csv_out"); },
         {csv_aborted}, {}},
        {"CSV onto a symlink loop", {}, [&] { w.platform.dialog_answers.push_back(q(dir.file("loop.csv"))); w.trigger("csv_out"); },
         {csv_aborted}, {}},
        {"CSV onto a dangling symlink", {},
         [&] { w.platform.dialog_answers.push_back(q(dir.file("dangling.csv"))); w.trigger("csv_out"); }, {csv_aborted}, {}},
        {"CSV onto a character device", {},
         [&] { w.platform.dialog_answers.push_back(q(dir.file(root ? "null.csv" : "fifo.csv"))); w.trigger("csv_out"); },
         {csv_aborted}, {}},
        {"a name that is not UTF-8 beside one that shows alike", {},
         [&] { load(dir.file("bad\xFF.c")); }, {aborted}, {}}, // the dialog gives the name with U+FFFD
        {"saving through a symlink planted after loading",
         [&] {
             test::write_file(shared, "int x;\n");
             load(shared);
             fs::remove(shared);
             fs::create_symlink(dir.file("secret.c"), shared);
         },
         [&] { w.trigger("filewr"); }, {}, {}, {QStringLiteral("読み込んだファイルが別のファイルに置き換えられています。上書きしますか？")}},
        {"saving a file changed after loading",
         [&] { fs::remove(shared); test::write_file(shared, "int x;\n"); load(shared); test::write_file(shared, "theirs\n"); },
         [&] { w.trigger("filewr"); }, {}, {}, {QStringLiteral("読み込んだ後にファイルが変更されています。上書きしますか？")}},
        {"saving a write-protected file",
         [&] {
             test::write_file(dir.file("protected.c"), "int x;\n");
             load(dir.file("protected.c"));
             ::chmod(dir.file("protected.c").c_str(), 0444);
             if (root) test::set_immutable(dir.file("protected.c"), true); // root writes whatever the mode says
         },
         [&] { w.trigger("filewr"); },
         {QStringLiteral("ファイルが書き込み禁止になっているため保存できませんでした。ファイルは元のままです。")}, {}},
        {"saving a file deleted after loading", [&] { load(shared); fs::remove(shared); }, [&] { w.trigger("filewr"); }, {}, {},
         {QStringLiteral("読み込んだファイルが見つかりません。新しく作って保存しますか？")}},
        {"32767 lines", {}, [&] { load(dir.file("max.c")); }, {}, loaded(max_lines)},
        {"clipboard text of 32767 characters", {}, [&] { w.load_clipboard(QString(max_clip_chars, QLatin1Char('\n'))); }, {},
         loaded(max_lines)},
        {"a single 1 MB line", {}, [&] { load(dir.file("one_line.c")); w.trigger("chk"); }, {},
         [&] { return w.form().table.line_cnt() == 1 && w.text3() == QStringLiteral("1行目の{が閉じられていません\n"); }},
        {"a binary file with NUL bytes", {}, [&] { load(dir.file("binary.bin")); }, {}, loaded(2)},
        {"saving a binary file", [&] { load(dir.file("binary.bin")); }, [&] { w.trigger("filewr"); },
         {QStringLiteral("読み込んだときに元のバイトのまま書き戻せない文字があったため、このファイルには保存できません。ファイルは元のままです。")}, {}},
        {"saving bytes that are neither UTF-8 nor code page 932", [&] { load(dir.file("invalid.c")); }, [&] { w.trigger("filewr"); },
         {QStringLiteral("読み込んだときに元のバイトのまま書き戻せない文字があったため、このファイルには保存できません。ファイルは元のままです。")}, {}},
    };
    for (const auto& row : rows) {
        w.form().set_corrected(false); // what an earlier row corrected is not saved
        load(good);
        w.trigger("chk");
        if (row.prepare) row.prepare();
        w.platform.messages.clear();
        w.platform.questions.clear();
        const test::WindowState before = w.state();
        const auto files = disk(dir.path());

        row.act();

        EXPECT_EQ(w.platform.messages, row.messages) << row.what;
        EXPECT_EQ(w.platform.questions, row.questions) << row.what;
        if (row.loads) EXPECT_TRUE(row.loads()) << row.what;
        else EXPECT_TRUE(w.state() == before) << row.what;
        EXPECT_EQ(disk(dir.path()), files) << row.what;
    }
    if (root) test::set_immutable(dir.file("protected.c"), false);
}

} // namespace
} // namespace mirutona
