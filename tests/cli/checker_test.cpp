#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;

namespace mirutona {
namespace {

namespace fs = std::filesystem;

struct CheckerRun {
    int status;
    std::string out;
    std::string err;
};

CheckerRun run_checker(const std::vector<std::string>& args, const std::string& input = {})
{
    test::TempDir dir;
    const std::string in = dir.file("in");
    const std::string out = dir.file("out");
    const std::string err = dir.file("err");
    test::write_file(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {MIRUTONA_CHECK_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus));
    return {WEXITSTATUS(wstatus), test::read_file(out), test::read_file(err)};
}

const std::string balanced = test::fixture("balanced.c");
const std::string unclosed = test::fixture("unclosed.java");
const std::string stop = test::fixture("stop.c");
const std::string sjis = test::fixture("sjis.c");
const std::string empty = test::fixture("empty.c");

TEST(Checker, ReportsEveryFileInOrderInTheGnuForm)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{balanced}, 0, balanced + ": {}の数は合ってます。\n"},
        {{empty}, 0, empty + ": {}の数は合ってます。\n"},
        {{unclosed}, 1, unclosed + ":1:16: error: 1行目の{が閉じられていません\n"},
        {{stop}, 1, stop + ":3:1: error: 3行目の}に対応する{がありません\n" + stop + ":3:1: error: 3行目の}が閉じられていません\n"},
        {{sjis}, 1, sjis + ":3:1: error: 3行目の{が閉じられていません\n"},
        {{balanced, "--", unclosed}, 1, balanced + ": {}の数は合ってます。\n" + unclosed + ":1:16: error: 1行目の{が閉じられていません\n"},
        {{"-q", balanced, unclosed}, 1, unclosed + ":1:16: error: 1行目の{が閉じられていません\n"},
        {{"--quiet", balanced}, 0, ""},
    };
    for (const auto& c : cases) {
        const CheckerRun r = run_checker(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Columns as gcc counts them: tab stops every 8, wide characters 2.
TEST(Checker, ColumnsAfterTabsAndJapaneseText)
{
    EXPECT_EQ(run_checker({"-"}, "\t{\n/* ボマ */ {\n").out, "<stdin>:1:9: error: 1行目の{が閉じられていません\n"
                                                         "<stdin>:2:12: error: 2行目の{が閉じられていません\n");
    EXPECT_EQ(run_checker({"-"}, "/* ボ */\t}\n").out, "<stdin>:1:17: error: 1行目の}に対応する{がありません\n"
                                                     "<stdin>:1:17: error: 1行目の}が閉じられていません\n");
}

TEST(Checker, StandardInputUnderItsOwnName)
{
    const std::string snippet = "void f() {\n  printf(\"}\\n\");\n}\n";
    const CheckerRun plain = run_checker({"-"}, snippet);
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "<stdin>:3:1: error: 3行目の}に対応する{がありません\n"
                         "<stdin>:3:1: error: 3行目の}が閉じられていません\n"); // the '}' in the string counts
    const CheckerRun named = run_checker({"--ignore-literals", "--stdin-name", "src/f.c", "-"}, snippet);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, "src/f.c: {}の数は合ってます。\n");
    const CheckerRun csv = run_checker({"--csv", "-"}, "a\r\n{\n");
    EXPECT_EQ(csv.out, "1,\"\",\"a\"\r\n2,\"{0 \",\"{\"\r\n");
}

TEST(Checker, FoldersAreWalkedInPathOrder)
{
    test::TempDir dir;
    const std::string root = dir.file("src");
    for (const char* d : {"src", "src/sub", "src/.git", "src/b.d"}) fs::create_directory(dir.file(d));
    test::write_file(dir.file("src/z.c"), "{\n");
    test::write_file(dir.file("src/A.C"), "}\n");
    test::write_file(dir.file("src/sub/Main.java"), "class Main {\n");
    test::write_file(dir.file("src/sub/x.H"), "{}\n");
    test::write_file(dir.file("src/b.d/y.JAVA"), "{}\n");
    test::write_file(dir.file("src/notes.txt"), "{\n");
    test::write_file(dir.file("src/.git/hook.c"), "{\n");
    test::write_file(dir.file("other.c"), "{\n");
    fs::create_directory_symlink("..", dir.file("src/sub/loop"));   // a symlinked folder: not followed
    fs::create_symlink("loop.c", dir.file("src/sub/loop.c"));       // a symlink loop: not a file
    fs::create_symlink("../../other.c", dir.file("src/sub/link.c")); // a symlink to a file counts
    const CheckerRun r = run_checker({"-q", root, dir.file("src/notes.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, root + "/A.C:1:1: error: 1行目の}に対応する{がありません\n" +
                     root + "/A.C:1:1: error: 1行目の}が閉じられていません\n" +
                     root + "/sub/Main.java:1:12: error: 1行目の{が閉じられていません\n" +
                     root + "/sub/link.c:1:1: error: 1行目の{が閉じられていません\n" +
                     root + "/z.c:1:1: error: 1行目の{が閉じられていません\n" +
                     root + "/notes.txt:1:1: error: 1行目の{が閉じられていません\n");
}

TEST(Checker, ManyFilesComeOutInOrder)
{
    test::TempDir dir;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.c", i);
        test::write_file(dir.file(name), i % 3 ? "{}\n" : std::string(i, '\n') + "{\n");
        if (i % 3 == 0) expected += dir.file(name) + ":" + std::to_string(i + 1) + ":1: error: " + std::to_string(i + 1) + "行目の{が閉じられていません\n";
    }
    const CheckerRun r = run_checker({"--quiet", dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected);
}

TEST(Checker, UnreadableFilesGiveStatusTwoAndTheRestIsChecked)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "{}");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& bad : {dir.file("missing.c"), dir.file("fifo"), std::string("/dev/null"), dir.file("a.c/x")}) {
        const CheckerRun r = run_checker({bad, unclosed});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, unclosed + ":1:16: error: 1行目の{が閉じられていません\n");
        EXPECT_EQ(r.err.rfind("mirutona-check: " + bad + ": ", 0), 0u) << r.err;
    }
}

TEST(Checker, CsvIsUtf8WithCrLf)
{
    const CheckerRun r = run_checker({"--csv", sjis});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1,\"\",\"/* ボマ */\"\r\n"
                     "2,\"\",\"char *s = \"\"マ\"\";\"\r\n"
                     "3,\"{0 \",\"{\"\r\n");
    const CheckerRun s = run_checker({"--format=csv", stop});
    EXPECT_EQ(s.out, "1,\"{2 \",\"int f() {\"\r\n2,\"}1 \",\"}\"\r\n3,\"}0 \",\"}\"\r\n4,\"\",\"{\"\r\n");
}

TEST(Checker, JsonDocument)
{
    test::TempDir dir;
    const CheckerRun r = run_checker({"--format=json", balanced, stop, dir.file("missing.c")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "{\"tool\":{\"name\":\"mirutona-check\",\"version\":\"" MIRUTONA_VERSION "\"},\"files\":[\n"
                     "{\"path\":\"" + balanced + "\",\"encoding\":\"ascii\",\"lines\":7,\"balanced\":true,\"problems\":[]},\n"
                     "{\"path\":\"" + stop + "\",\"encoding\":\"ascii\",\"lines\":4,\"balanced\":false,\"problems\":[\n"
                     "{\"line\":3,\"column\":1,\"kind\":\"unmatched-closing-brace\",\"severity\":\"error\",\"text\":\"3行目の}に対応する{がありません\"},\n"
                     "{\"line\":3,\"column\":1,\"kind\":\"unclosed-brace\",\"severity\":\"error\",\"text\":\"3行目の}が閉じられていません\"}]},\n"
                     "{\"path\":\"" + dir.file("missing.c") + "\",\"error\":\"No such file or directory\"}\n"
                     "]}\n");
}

// Trojan Source: bidirectional control characters are warned about on every
// line that holds one, in both rules and every format; the status stays.
TEST(Checker, BidiControlsAreWarnedAbout)
{
    const std::string trojan = test::fixture("trojan_source.c");
    const std::string warnings = trojan + ":6:7: warning: 6行目に表示順を変える制御文字 U+202E、U+2066、U+2069 があります\n" +
                                 trojan + ":8:24: warning: 8行目に表示順を変える制御文字 U+202E、U+2066 があります\n" +
                                 trojan + ":9:30: warning: 9行目に表示順を変える制御文字 U+2066、U+2069 があります\n";
    const CheckerRun r = run_checker({trojan, test::fixture("trojan_source_sjis.c")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, trojan + ": {}の数は合ってます。\n" + warnings + test::fixture("trojan_source_sjis.c") + ": {}の数は合ってます。\n");
    for (const char* rules : {"--quiet", "--ignore-literals"}) {
        const CheckerRun q = run_checker({"-q", rules, trojan});
        EXPECT_EQ(q.status, 0) << rules;
        EXPECT_EQ(q.out, warnings) << rules;
    }
    // After a line's errors, before the next line's.
    const CheckerRun mixed = run_checker({"-"}, "{\xE2\x80\xAE\n\xE2\x81\xA6}}\n");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "<stdin>:2:2: error: 2行目の}に対応する{がありません\n"
                         "<stdin>:1:2: warning: 1行目に表示順を変える制御文字 U+202E があります\n"
                         "<stdin>:2:2: error: 2行目の}が閉じられていません\n"
                         "<stdin>:2:1: warning: 2行目に表示順を変える制御文字 U+2066 があります\n");
    const CheckerRun json = run_checker({"--format=json", "--stdin-name=t.c", "-"}, "\xD8\x9C{}\n");
    EXPECT_NE(json.out.find("{\"line\":1,\"column\":1,\"kind\":\"bidi-control-character\",\"severity\":\"warning\""),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"balanced\":true"), std::string::npos);
}

TEST(Checker, UsageVersionAndBadOptions)
{
    const CheckerRun help = run_checker({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: mirutona-check [OPTIONS] [FILE | DIR | -]...\n", 0), 0u);
    const CheckerRun h = run_checker({"-h"});
    EXPECT_EQ(h.out, help.out);
    const CheckerRun version = run_checker({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "mirutona-check " MIRUTONA_VERSION "\n");

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", balanced}, std::vector<std::string>{},
                                                 std::vector<std::string>{"--format=xml", balanced}}) {
        const CheckerRun bad = run_checker(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find("usage:"), std::string::npos);
    }
}

TEST(Checker, OutputThatCannotBeWrittenIsTrouble)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string bin = MIRUTONA_CHECK_BIN;
    std::string file = balanced;
    char* args[] = {bin.data(), file.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
} // namespace mirutona
