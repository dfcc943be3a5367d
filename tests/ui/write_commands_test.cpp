// SPDX-License-Identifier: MIT
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <utility>

#include <QFile>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/files/kept_name.h"
#include "line_box.h"
#include "process_setup.h"
#include "support/file_state.h"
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

TEST(Save, RewritesOnlyTheCorrectedLineInTheFilesEncodingAndLineBreaks)
{
    test::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        std::string saved;
    } cases[] = {
        {"sjis-crlf.c", "a\r\n\x83\x7B{\r\nc\r\n", "a\r\n\x83\x7B{\r\nx \x83\x7D\r\n"},
        {"sjis-mixed.c", "a\n\x83\x7B{\rc", "a\r\n\x83\x7B{\r\nx \x83\x7D"}, // one LF, one CR: CR LF
        {"utf8-lf.c", "a\nボ{\nc\n", "a\nボ{\nx マ\n"},
        {"utf8-cr.c", "a\rボ{\rc\rd\r", "a\rボ{\rx マ\rd\r"},
        {"utf8-mostly-lf.c", "a\r\nボ{\nc\nd\n", "a\nボ{\nx マ\nd\n"},
        {"bom.c", "\xEF\xBB\xBF" "a\r\nb\r\nc", "\xEF\xBB\xBF" "a\r\nb\r\nx マ"},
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

    std::filesystem::create_directory(dir.file("folder.csv"));
    w.platform.dialog_answers.push_back(q(dir.file("folder.csv"))); // a folder cannot be written
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力を中断しました。"));

    // A name without an extension gets ".csv".
    w.platform.dialog_answers.push_back(q(dir.file("report")));
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力できました。"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("report.csv")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("report")));
}

TEST(CsvExport, NothingWithoutText)
{
    test::WindowDriver w;
    w.trigger("csv_out");
    EXPECT_TRUE(w.platform.dialog_filters.isEmpty());
    EXPECT_TRUE(w.platform.messages.isEmpty());
}

// The file written is the file loaded, and it stays that file: its inode,
// other names, owner and mode.
TEST(Save, KeepsTheFileItsLinksOwnerAndMode)
{
    test::TempDir dir;
    const std::string path = dir.file("hard.c");
    test::write_file(path, "int main() {\n}\n");
    ::chmod(path.c_str(), 0640);
    if (test::running_as_root()) {
        ASSERT_EQ(::chown(path.c_str(), test::nobody_id, test::nobody_id), 0);
    }
    ASSERT_EQ(::link(path.c_str(), dir.file("other.c").c_str()), 0);
    const test::FileState before = test::file_state(path);

    test::WindowDriver w;
    w.load_file(q(path));
    edit_line(w, 2, QStringLiteral("} // done"));
    w.trigger("filewr");
    EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("保存できました")});
    test::FileState after = test::file_state(path);
    EXPECT_EQ(after.bytes, "int main() {\n} // done\n");
    EXPECT_EQ(test::read_file(dir.file("other.c")), after.bytes);
    after.bytes = before.bytes;
    EXPECT_EQ(after, before);

    w.trigger("filewr"); // its own save is no change to ask about
    EXPECT_TRUE(w.platform.questions.isEmpty());
}

TEST(Save, ANameThatIsNotUtf8IsOpenedAndWrittenUnderItsOwnBytes)
{
    test::TempDir dir;
    const std::string path = dir.file("bad\xFF.c");
    test::write_file(path, "{\n");
    test::WindowDriver w;
    w.load_file(QFile::decodeName(QByteArray::fromStdString(path))); // as the dialog gives it
    ASSERT_EQ(w.form().table.src_path, path);
    edit_line(w, 1, QStringLiteral("{}"));
    w.trigger("filewr");
    EXPECT_EQ(test::read_file(path), "{}\n");
    EXPECT_EQ(test::tree_state(dir.path()).size(), 1u);

    // A drop names it by URL, with the byte percent-encoded.
    w.drop({QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(dir.path()) + "/bad%FF.c")});
    EXPECT_EQ(w.form().table.src_path, path);
    EXPECT_EQ(w.form().table.src_line.strings(), std::vector<std::string>{"{}"});
}

TEST(Save, AYesWritesOverAFileChangedSinceLoading)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    test::write_file(path, "a\n");
    test::WindowDriver w;
    w.load_file(q(path));
    test::write_file(path, "changed elsewhere, and longer\n");
    w.platform.answers = {Answer::yes};
    w.trigger("filewr");
    EXPECT_EQ(w.platform.questions, QStringList{QStringLiteral("読み込んだ後にファイルが変更されています。上書きしますか？")});
    EXPECT_EQ(w.platform.messages, QStringList{QStringLiteral("保存できました")});
    EXPECT_EQ(test::read_file(path), "a\n");
}

TEST(CsvExport, OverALinkedFileKeepsItsLinks)
{
    test::TempDir dir;
    const std::string csv = dir.file("out.csv");
    test::write_file(csv, "old\n");
    ASSERT_EQ(::link(csv.c_str(), dir.file("copy.csv").c_str()), 0);
    const test::FileState before = test::file_state(csv);
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("x\n"));
    w.platform.dialog_answers.push_back(q(csv));
    w.trigger("csv_out");
    EXPECT_EQ(w.platform.messages.last(), QStringLiteral("CSV出力できました。"));
    EXPECT_EQ(test::read_file(dir.file("copy.csv")), "1,\"\",\"x\"\r\n");
    EXPECT_EQ(test::file_state(csv).ino, before.ino);
}

// A correction not yet saved is never thrown away without asking: closing
// the window and every load ask first; each answer does what it says.
TEST(UnsavedCorrections, AskBeforeTheyAreLost)
{
    const QString asked = QStringLiteral("修正した行が保存されていません。保存しますか？");
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    const std::string other = dir.file("b.c");
    test::write_file(other, "b\n");
    const struct {
        const char* how;
        std::function<void(test::WindowDriver&)> act;
        std::function<bool(test::WindowDriver&)> went_on;
    } ways[] = {
        {"closing", [](test::WindowDriver& w) { w.form().close(); }, [](test::WindowDriver& w) { return !w.form().isVisible(); }},
        {"loading a file", [&](test::WindowDriver& w) { w.load_file(q(other)); },
         [&](test::WindowDriver& w) { return w.form().table.src_path == other; }},
        {"a drop", [&](test::WindowDriver& w) { w.drop({QUrl::fromLocalFile(q(other))}); },
         [&](test::WindowDriver& w) { return w.form().table.src_path == other; }},
        {"loading the clipboard", [](test::WindowDriver& w) { w.load_clipboard(QStringLiteral("c\n")); },
         [](test::WindowDriver& w) { return w.form().table.src_path.empty(); }},
    };
    for (const auto& way : ways) {
        for (const Answer answer : {Answer::cancel, Answer::discard, Answer::save}) {
            test::write_file(path, "a\n");
            test::WindowDriver w;
            w.load_file(q(path));
            EXPECT_FALSE(w.form().isWindowModified());
            edit_line(w, 1, QStringLiteral("a2"));
            EXPECT_TRUE(w.form().isWindowModified()) << way.how;
            w.platform.dialog_answers.clear();
            w.platform.answers = {answer};
            way.act(w);
            EXPECT_EQ(w.platform.questions, QStringList{asked}) << way.how;
            EXPECT_EQ(way.went_on(w), answer != Answer::cancel) << way.how;
            EXPECT_EQ(test::read_file(path), answer == Answer::save ? "a2\n" : "a\n") << way.how;
            if (answer == Answer::cancel) {
                EXPECT_EQ(w.form().table.src_line[0], "a2") << way.how;
                EXPECT_TRUE(w.form().isWindowModified()) << way.how;
            }
        }
    }
}

TEST(UnsavedCorrections, ClipboardTextOffersOnlyToDiscard)
{
    test::WindowDriver w;
    w.load_clipboard(QStringLiteral("a\n"));
    edit_line(w, 1, QStringLiteral("a2"));
    w.platform.answers = {Answer::save}; // not offered: the default, cancel, holds
    w.load_clipboard(QStringLiteral("b\n"));
    EXPECT_EQ(w.platform.questions, QStringList{QStringLiteral("修正した行が保存されていません。修正を破棄しますか？")});
    EXPECT_EQ(w.form().table.src_line[0], "a2");
    w.platform.answers = {Answer::discard};
    w.load_clipboard(QStringLiteral("b\n"));
    EXPECT_EQ(w.form().table.src_line[0], "b");
    EXPECT_FALSE(w.form().isWindowModified());
}

TEST(UnsavedCorrections, ASaveClearsTheMark)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "a\n");
    test::WindowDriver w;
    w.load_file(q(dir.file("a.c")));
    edit_line(w, 1, QStringLiteral("b"));
    EXPECT_EQ(w.form().windowTitle(), QStringLiteral("ミルトナ - ") + q(dir.file("a.c")) + QStringLiteral("[*]"));
    w.trigger("filewr");
    EXPECT_FALSE(w.form().isWindowModified());
    w.form().close();
    EXPECT_TRUE(w.platform.questions.isEmpty());
}

const QString saved = QStringLiteral("保存できました");
const QString changed_on_disk = QStringLiteral("読み込んだ後にファイルが変更されています。上書きしますか？");
const QString replaced_on_disk = QStringLiteral("読み込んだファイルが別のファイルに置き換えられています。上書きしますか？");
const QString gone_from_disk = QStringLiteral("読み込んだファイルが見つかりません。新しく作って保存しますか？");
const QString write_protected = QStringLiteral("ファイルが書き込み禁止になっているため保存できませんでした。ファイルは元のままです。");
const QString save_failed = QStringLiteral("ファイルに保存できませんでした。ファイルは元のままです。");

// What happens to the file while the save's question is open is met before
// writing: the question comes again for what the file is now, and nothing is
// ever written into a file that the name no longer leads to.
TEST(Save, ChangesWhileTheQuestionIsOpenAreMetBeforeWriting)
{
    const bool root = test::running_as_root();
    const std::string ours = "int b;\n";
    const struct {
        const char* what;
        std::function<void(const std::string& path)> meanwhile;
        std::deque<Answer> answers;
        QStringList questions;
        QStringList messages;
        std::string bytes; // what the file then holds
        std::function<bool(const std::string& path)> also = {};
        bool needs_root = false;
    } rows[] = {
        {"replaced by another file",
         [](const std::string& path) { test::write_file(path + ".new", "other\n"); std::filesystem::rename(path + ".new", path); },
         {Answer::yes, Answer::yes}, {changed_on_disk, replaced_on_disk}, {saved}, ours},
        {"replaced, and then left alone",
         [](const std::string& path) { test::write_file(path + ".new", "other\n"); std::filesystem::rename(path + ".new", path); },
         {Answer::yes, Answer::no}, {changed_on_disk, replaced_on_disk}, {}, "other\n"},
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, {Answer::yes, Answer::yes},
         {changed_on_disk, gone_from_disk}, {saved}, ours},
        {"given another mode and owner",
         [](const std::string& path) {
             ::chmod(path.c_str(), 0600);
             ::chown(path.c_str(), test::nobody_id, test::nobody_id);
         },
         {Answer::yes, Answer::yes}, {changed_on_disk, changed_on_disk}, {saved}, ours,
         [](const std::string& path) {
             const test::FileState s = test::file_state(path);
             return s.mode == 0600 && s.uid == test::nobody_id && s.gid == test::nobody_id;
         },
         true},
        {"given a new hard link", [](const std::string& path) { ::link(path.c_str(), (path + "-link").c_str()); },
         {Answer::yes, Answer::yes}, {changed_on_disk, changed_on_disk}, {saved}, ours,
         [&](const std::string& path) { return test::read_file(path + "-link") == ours; }},
        {"made immutable", [](const std::string& path) { test::set_immutable(path, true); }, {Answer::yes},
         {changed_on_disk}, {write_protected}, "theirs\n", {}, true},
    };
    for (const auto& row : rows) {
        if (row.needs_root && !root) continue;
        test::TempDir dir;
        const std::string path = dir.file("r.c");
        test::write_file(path, "int a;\n");
        test::WindowDriver w;
        w.load_file(q(path));
        edit_line(w, 1, QStringLiteral("int b;"));
        test::write_file(path, "theirs\n"); // so that the save asks
        bool done = false;
        w.platform.while_asking = [&](const QString&) {
            if (!std::exchange(done, true)) row.meanwhile(path);
        };
        w.platform.answers = row.answers;
        w.trigger("filewr");
        EXPECT_EQ(w.platform.questions, row.questions) << row.what;
        EXPECT_EQ(w.platform.messages, row.messages) << row.what;
        EXPECT_EQ(test::read_file(path), row.bytes) << row.what;
        EXPECT_EQ(w.form().isWindowModified(), row.messages != QStringList{saved}) << row.what;
        if (row.also) {
            EXPECT_TRUE(row.also(path)) << row.what;
        }
        test::set_immutable(path, false);
        for (const auto& [p, state] : test::tree_state(dir.path())) {
            EXPECT_EQ(p.find(".mirutona-"), std::string::npos) << row.what << ": " << p << " left behind";
        }
    }
}

// A file size limit met while saving fails the save with its message; the
// signal it raises must not end the window with the corrections in it.
TEST(Save, AFileSizeLimitFailsTheSaveAndEndsNothing)
{
    for (const bool linked : {false, true}) {
        test::TempDir dir;
        const std::string path = dir.file("r.c");
        test::write_file(path, "int a;\n");
        if (linked) {
            ASSERT_EQ(::link(path.c_str(), dir.file("r-link.c").c_str()), 0);
        }
        test::WindowDriver w;
        w.load_file(q(path));
        edit_line(w, 1, QString(4000, QLatin1Char('x')));
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_DFL); // as the program starts
            set_up_window_process();
            const struct rlimit limit {1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            w.trigger("filewr");
            const bool ok = w.platform.messages == QStringList{save_failed} && test::read_file(path) == "int a;\n"
                            && w.form().isWindowModified() && test::tree_state(dir.path()).size() == (linked ? 2u : 1u);
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (linked ? "in place" : "by rename");
    }
}

// A save stopped half-way (a crash, a kill) leaves a copy of the old bytes;
// the next load of that file offers to put them back.
TEST(Load, OffersBackWhatAnInterruptedSaveLeft)
{
    for (const Answer answer : {Answer::yes, Answer::no}) {
        test::TempDir dir;
        const std::string path = dir.file("r.c");
        test::write_file(path, "int b; half\n");
        const KeptName kept{KeptName::Kind::old, test::inode_identity_of(path), 7, 1};
        const std::string copy = dir.file(format_kept_name("r.c", true, kept, "AbCdEf"));
        test::write_file(copy, "int a;\n");
        test::WindowDriver w;
        w.platform.answers = {answer};
        w.load_file(q(path));
        const QString question = QStringLiteral("前回の保存が途中で止まったため、保存前の内容が次のファイルに残っています:\n")
                                 + q(copy)
                                 + QStringLiteral("\nファイルを保存前の内容に戻しますか？（いいえ: ファイルは今のまま読み込み、このファイルも残します）");
        EXPECT_EQ(w.platform.questions, QStringList{question});
        EXPECT_TRUE(w.platform.messages.isEmpty());
        const bool restored = answer == Answer::yes;
        EXPECT_EQ(test::read_file(path), restored ? "int a;\n" : "int b; half\n");
        EXPECT_EQ(w.form().table.src_line.strings(), std::vector<std::string>{restored ? "int a;" : "int b; half"});
        EXPECT_EQ(std::filesystem::exists(copy), !restored);
    }
}

// Putting the copy back is a save: a file put in the path's place while the
// question is open is not written over; the copy, no longer this file's, stays
// and is said once.
TEST(Load, AFileReplacedWhileThePutBackIsAskedIsKept)
{
    test::TempDir dir;
    const std::string path = dir.file("r.c");
    test::write_file(path, "int b; half\n");
    const KeptName kept{KeptName::Kind::old, test::inode_identity_of(path), 7, 1};
    const std::string copy = dir.file(format_kept_name("r.c", true, kept, "AbCdEf"));
    test::write_file(copy, "int a;\n");
    ::chmod(copy.c_str(), 0600);
    test::WindowDriver w;
    w.platform.answers = {Answer::yes};
    w.platform.while_asking = [&](const QString&) {
        test::write_file(dir.file("other.c"), "int theirs;\n");
        std::filesystem::rename(dir.file("other.c"), path);
    };
    w.load_file(q(path));
    EXPECT_EQ(w.platform.questions.size(), 1);
    EXPECT_EQ(w.platform.messages,
              QStringList{QStringLiteral("前回の保存が残したファイルがありますが、今のファイルから取ったものとは確かめられないため、戻さずにそのまま残しています:\n") + q(copy)});
    EXPECT_EQ(test::read_file(path), "int theirs;\n");
    EXPECT_EQ(w.form().table.src_line.strings(), std::vector<std::string>{"int theirs;"});
    EXPECT_EQ(test::read_file(copy), "int a;\n");

    // Said once: a second load neither asks nor says it again.
    w.platform.while_asking = {};
    w.load_file(q(path));
    EXPECT_EQ(w.platform.questions.size(), 1);
    EXPECT_EQ(w.platform.messages.size(), 1);
}

} // namespace
} // namespace mirutona
