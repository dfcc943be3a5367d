// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/iconv_reference.h"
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

// How the checker's standard descriptors are set up.
enum class Streams {
    apart,        // input from a file, output and errors each to a file of their own
    merged,       // errors into the output, as a terminal shows them
    no_stdin,     // standard input closed
    full_stdout,  // output to /dev/full
    no_stdout,    // standard output closed
};

// `run_as`: a command (and its arguments) that runs the checker, such as one
// that drops root's rights.
CheckerRun run_checker(const std::vector<std::string>& args, const std::string& input = {}, Streams streams = Streams::apart,
                       const std::vector<std::string>& run_as = {})
{
    test::TempDir dir;
    const std::string in = dir.file("in");
    const std::string out = dir.file("out");
    const std::string err = dir.file("err");
    test::write_file(in, input);
    test::write_file(err, "");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == Streams::no_stdin) posix_spawn_file_actions_addclose(&actions, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (streams == Streams::full_stdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    else if (streams == Streams::no_stdout) posix_spawn_file_actions_addclose(&actions, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (streams == Streams::merged) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = run_as;
    all.push_back(MIRUTONA_CHECK_BIN);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus));
    const bool wrote = streams != Streams::full_stdout && streams != Streams::no_stdout;
    return {WEXITSTATUS(wstatus), wrote ? test::read_file(out) : std::string(), test::read_file(err)};
}

const std::string balanced = test::fixture("balanced.c");
const std::string unclosed = test::fixture("unclosed.java");
const std::string stop = test::fixture("stop.c");
const std::string sjis = test::fixture("sjis.c");
const std::string empty = test::fixture("empty.c");

// The note that follows the errors of a file that lost a brace.
std::string note(int line, int column, const char* where)
{
    std::string out(":");
    out.append(std::to_string(line)).append(":").append(std::to_string(column)).append(": note: ");
    out.append(std::to_string(line)).append(where).append("が抜けているようです（インデントから見た推測）\n");
    return out;
}
const std::string unclosed_out = unclosed + ":1:16: error: 1行目の{が閉じられていません\n" + unclosed + note(5, 1, "行目の前に}");

TEST(Checker, ReportsEveryFileInOrderInTheGnuForm)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{balanced}, 0, balanced + ": {}の数は合ってます。\n"},
        {{empty}, 0, empty + ": {}の数は合ってます。\n"},
        {{unclosed}, 1, unclosed_out},
        {{stop}, 1, stop + ":3:1: error: 3行目の}に対応する{がありません\n"}, // one diagnostic per brace
        {{sjis}, 1, sjis + ":3:1: error: 3行目の{が閉じられていません\n" + sjis + note(3, 2, "行目の終わりに}")},
        {{balanced, "--", unclosed}, 1, balanced + ": {}の数は合ってます。\n" + unclosed_out},
        {{"-q", balanced, unclosed}, 1, unclosed_out}, // the note stays
        {{"--quiet", balanced}, 0, ""},
    };
    for (const auto& c : cases) {
        const CheckerRun r = run_checker(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A file that lost a brace gets a note after its errors, whatever its line
// breaks and encoding, in every format but the CSV (which stays the window's);
// the status stays the errors', and --quiet keeps it.
TEST(Checker, NoteWhereTheBraceWasLost)
{
    test::TempDir dir;
    const std::string lf = "class A {\n    void f(int x) {\n        if (x > 0) { // 検査\n            g();\n\n        h();\n    }\n}\n";
    const auto with_breaks = [&](const char* line_break) {
        std::string out;
        for (const char c : lf) out += c == '\n' ? std::string(line_break) : std::string(1, c);
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"lf.java", lf}, {"crlf.java", with_breaks("\r\n")}, {"cr.java", with_breaks("\r")}, {"sjis.java", test::iconv_encode_cp932(lf)}};
    for (const auto& f : files) {
        const std::string path = dir.file(f.name);
        test::write_file(path, f.bytes);
        const std::string expected = path + ":1:9: error: 1行目の{が閉じられていません\n" + path + note(6, 9, "行目の前に}");
        for (const char* quiet : {"--quiet", "--ignore-literals"}) {
            const CheckerRun r = run_checker({quiet, path});
            EXPECT_EQ(r.status, 1) << f.name;
            EXPECT_EQ(r.out, expected) << f.name;
        }
    }
    const std::string path = dir.file("lf.java");
    const CheckerRun json = run_checker({"--format=json", path});
    EXPECT_NE(json.out.find("{\"line\":6,\"column\":9,\"kind\":\"lost-brace\",\"severity\":\"note\",\"text\":\"6行目の前に}が抜けているようです"),
              std::string::npos) << json.out;
    const CheckerRun sarif = run_checker({"--format=sarif", path});
    EXPECT_NE(sarif.out.find("{\"ruleId\":\"lost-brace\",\"ruleIndex\":3,\"level\":\"note\""), std::string::npos) << sarif.out;
    EXPECT_NE(sarif.out.find("\"region\":{\"startLine\":6,\"startColumn\":9}"), std::string::npos);
    const CheckerRun csv = run_checker({"--csv", path});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.out.find("抜けて"), std::string::npos);
}

// Two braces alike lost: a note for each, in line order, neither with a fix.
TEST(Checker, TwoNotesForTwoBracesLost)
{
    const char* text = "void f(int x)\n{\n    if (x)\n        a();\n    }\n    while (x)\n        c();\n    }\n    d();\n}\n";
    const CheckerRun r = run_checker({"--stdin-name=a.c", "-"}, text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "a.c:8:5: error: 8行目の}に対応する{がありません\n"
                     "a.c" + note(3, 11, "行目の終わりに{") + "a.c" + note(6, 14, "行目の終わりに{"));
    const CheckerRun json = run_checker({"--format=json", "--stdin-name=a.c", "-"}, text);
    EXPECT_NE(json.out.find("{\"line\":3,\"column\":11,\"kind\":\"lost-brace\",\"severity\":\"note\",\"text\":\"3行目の終わりに{が抜けているようです（インデントから見た推測）\"},\n"
                            "{\"line\":6,\"column\":14,\"kind\":\"lost-brace\""),
              std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"fix\""), std::string::npos);
}

// The note's other kinds, each with its own kind in JSON and rule in SARIF.
TEST(Checker, NotesOfEachKind)
{
    const struct {
        const char* text;
        const char* json;  // the note as JSON
        const char* sarif; // the start of its SARIF result
    } cases[] = {
        {"class A {\n    @Override\n    }\n    void m() {\n        a();\n    }\n}\n",
         "{\"line\":3,\"column\":5,\"kind\":\"extra-brace\",\"severity\":\"note\",\"text\":\"3行目の}は余分のようです（インデントから見た推測）\","
         "\"fix\":{\"line\":3,\"column\":1,\"delete\":6,\"insert\":\"\"}}",
         "{\"ruleId\":\"extra-brace\",\"ruleIndex\":6,\"level\":\"note\""},
        {"int f(int x)\n{\n#ifdef A\n    if (x > 1) {\n#else\n    if (x > 0) {\n#endif\n        x++;\n    }\n    return x;\n}\n",
         "{\"line\":3,\"column\":1,\"kind\":\"conditional-braces\",\"severity\":\"note\",\"text\":\"3行目から7行目の#if/#elseの枝で{}の数が違います（コンパイラには片方しか見えません）\"}",
         "{\"ruleId\":\"conditional-braces\",\"ruleIndex\":7,\"level\":\"note\""},
        {"void f()\n{\n    puts(\"{\");\n}\n",
         "{\"line\":3,\"column\":11,\"kind\":\"brace-in-literal\",\"severity\":\"note\",\"text\":\"3行目の文字列の中の{が数に入っています\"}",
         "{\"ruleId\":\"brace-in-literal\",\"ruleIndex\":8,\"level\":\"note\""},
    };
    for (const auto& c : cases) {
        const CheckerRun json = run_checker({"--format=json", "--stdin-name=a.c", "-"}, c.text);
        EXPECT_EQ(json.status, 1);
        EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
        const CheckerRun sarif = run_checker({"--format=sarif", "--stdin-name=a.c", "-"}, c.text);
        EXPECT_NE(sarif.out.find(c.sarif), std::string::npos) << sarif.out;
    }    // --help gives every form and kind.
    const CheckerRun help = run_checker({"--help"});
    for (const char* form : {"lost-brace", "行目の前に}", "行目の終わりに{", "行目の終わりに}", "行目に{", "extra-brace", "は余分のようです",
                             "conditional-braces", "#if/#elseの枝", "brace-in-literal", "文字列の中の{"})
        EXPECT_NE(help.out.find(form), std::string::npos) << form;
}

// Columns as gcc counts them: tab stops every 8, wide characters 2.
TEST(Checker, ColumnsAfterTabsAndJapaneseText)
{
    EXPECT_EQ(run_checker({"-"}, "\t{\n/* ボマ */ {\n").out, "<stdin>:1:9: error: 1行目の{が閉じられていません\n"
                                                         "<stdin>:2:12: error: 2行目の{が閉じられていません\n");
    EXPECT_EQ(run_checker({"-"}, "/* ボ */\t}\n").out, "<stdin>:1:17: error: 1行目の}に対応する{がありません\n");
}

TEST(Checker, StandardInputUnderItsOwnName)
{
    const std::string snippet = "void f() {\n  printf(\"}\\n\");\n}\n";
    const CheckerRun plain = run_checker({"-"}, snippet);
    EXPECT_EQ(plain.status, 1);
    // The '}' in the string counts, and the note says so.
    EXPECT_EQ(plain.out, "<stdin>:3:1: error: 3行目の}に対応する{がありません\n<stdin>:2:11: note: 2行目の文字列の中の}が数に入っています\n");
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
    fs::create_symlink("loop.c", dir.file("src/sub/loop.c"));       // a symlink loop: the error it is when named
    fs::create_symlink("nowhere.c", dir.file("src/sub/gone.c"));    // leads nowhere: the same
    fs::create_symlink("../../other.c", dir.file("src/sub/link.c")); // a symlink to a file counts
    const CheckerRun r = run_checker({"-q", root, dir.file("src/notes.txt")}, {}, Streams::merged);
    EXPECT_EQ(r.status, 2);
    const std::string end = note(1, 2, "行目の終わりに}");
    EXPECT_EQ(r.out, root + "/A.C:1:1: error: 1行目の}に対応する{がありません\n" +
                     root + "/sub/Main.java:1:12: error: 1行目の{が閉じられていません\n" + root + "/sub/Main.java" + note(1, 13, "行目の終わりに}") +
                     "mirutona-check: " + root + "/sub/gone.c: No such file or directory\n" +
                     root + "/sub/link.c:1:1: error: 1行目の{が閉じられていません\n" + root + "/sub/link.c" + end +
                     "mirutona-check: " + root + "/sub/loop.c: Too many levels of symbolic links\n" +
                     root + "/z.c:1:1: error: 1行目の{が閉じられていません\n" + root + "/z.c" + end +
                     root + "/notes.txt:1:1: error: 1行目の{が閉じられていません\n" + root + "/notes.txt" + end);
}

// A folder reads as its files named one by one in path order, whichever core
// checked each: balanced files, few problems, and more problems than a worker
// holds (a line of 3000 '{'), in sizes that differ by far, in every format.
TEST(Checker, FolderOutputAsFilesInPathOrder)
{
    test::TempDir dir;
    const std::string root = dir.file("tree");
    std::vector<std::string> files;
    for (int i = 0; i < 90; ++i) {
        const std::string sub = root + "/d" + std::to_string(i % 7) + (i % 3 ? "" : "-x");
        fs::create_directories(sub);
        const std::string path = sub + "/f" + std::to_string(i) + (i % 4 == 3 ? ".java" : ".c");
        std::string text = i % 5 == 0 ? "int f() {\n  {\n}\n" : "int f() {\n  return 0;\n}\n";
        if (i == 17) text = std::string(3000, '{') + "\n";
        if (i == 40) text = std::string(200000, ' ') + "}\n";
        test::write_file(path, text);
        files.push_back(path);
    }
    for (int k = 0; k < 7; ++k) { // names that sort among a folder's: "d1.c" before "d1/", "d1-x/" before both
        files.push_back(root + "/d" + std::to_string(k) + ".c");
        test::write_file(files.back(), "{\n");
    }
    std::sort(files.begin(), files.end());
    for (const char* format : {"--format=text", "--format=json", "--format=sarif"}) {
        const CheckerRun whole = run_checker({format, root});
        std::vector<std::string> args = {format};
        args.insert(args.end(), files.begin(), files.end());
        const CheckerRun named = run_checker(args);
        EXPECT_EQ(whole.status, named.status) << format;
        EXPECT_EQ(whole.out, named.out) << format;
        EXPECT_EQ(whole.err, named.err) << format;
    }
}

// A folder that cannot be read is an error at its own path's place, before
// the names that continue its name with a byte below '/'.
TEST(Checker, UnreadableFoldersInPathOrder)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv to drop rights";
    test::TempDir dir;
    const std::string root = dir.file("r");
    for (const char* d : {"r", "r/x", "r/x/in", "r/y"}) fs::create_directory(dir.file(d));
    test::write_file(dir.file("r/x.c"), "{\n");
    test::write_file(dir.file("r/x-a.c"), "{}\n");
    test::write_file(dir.file("r/x/in/a.c"), "{}\n");
    test::write_file(dir.file("r/y/b.c"), "{}\n");
    test::write_file(dir.file("r/y.h"), "{}\n");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(root.c_str(), 0755);
    ::chmod(dir.file("r/x").c_str(), 0);
    ::chmod(dir.file("r/y").c_str(), 0);
    const CheckerRun r = run_checker({"-q", root}, {}, Streams::merged, {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    ::chmod(dir.file("r/x").c_str(), 0755);
    ::chmod(dir.file("r/y").c_str(), 0755);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "mirutona-check: " + root + "/x: Permission denied\n" +
                     root + "/x.c:1:1: error: 1行目の{が閉じられていません\n" + root + "/x.c" + note(1, 2, "行目の終わりに}") +
                     "mirutona-check: " + root + "/y: Permission denied\n");
}

// Deeper than a path may be: every file is still reached, folder by folder.
TEST(Checker, TreesOfAnyDepth)
{
    test::TempDir dir;
    std::string deep = dir.path();
    const std::string part(200, 'd');
    int at = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY);
    for (int level = 0; level < 30; ++level) { // made one folder at a time, as no path that long is taken
        ASSERT_EQ(::mkdirat(at, part.c_str(), 0755), 0) << level;
        const int next = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY);
        ::close(at);
        at = next;
        deep += "/" + part;
    }
    const int fd = ::openat(at, "deep.c", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "{\n", 2), 2);
    ::close(fd);
    ::close(at);
    EXPECT_GT(deep.size(), 4096u);
    const CheckerRun r = run_checker({"-q", dir.path()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, deep + "/deep.c:1:1: error: 1行目の{が閉じられていません\n" + deep + "/deep.c" + note(1, 2, "行目の終わりに}"));
    const CheckerRun named = run_checker({"-q", deep + "/deep.c"});
    EXPECT_EQ(named.out, r.out);
}

// Nothing passes in silence: a folder without sources, standard input left
// closed or too long, output that cannot be written.
TEST(Checker, NoSilentPasses)
{
    test::TempDir dir;
    fs::create_directory(dir.file("docs"));
    test::write_file(dir.file("docs/readme.txt"), "{\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        Streams streams;
        std::string err; // how it starts
    } cases[] = {
        {"a folder without sources", {dir.file("docs")}, {}, Streams::apart,
         "mirutona-check: " + dir.file("docs") + ": warning: no C, header or Java file below this folder\n"},
        {"standard input closed", {"-"}, {}, Streams::no_stdin, "mirutona-check: <stdin>: standard input is closed\n"},
        {"standard input too long", {"-"}, std::string((std::size_t{64} << 20) + 1, '{'), Streams::apart,
         "mirutona-check: <stdin>: standard input is longer than 64 MiB; give it as a file\n"},
        {"version onto a full disk", {"--version"}, {}, Streams::full_stdout, "mirutona-check: cannot write the output:"},
        {"help with no output", {"--help"}, {}, Streams::no_stdout, "mirutona-check: cannot write the output:"},
        {"a check onto a full disk", {balanced}, {}, Streams::full_stdout, "mirutona-check: cannot write the output:"},
    };
    for (const auto& c : cases) {
        const CheckerRun r = run_checker(c.args, c.input, c.streams);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.what << ": " << r.err;
    }
}

// Vim's quickfix reads columns as bytes: --column-unit=byte gives them, as
// gcc's -fdiagnostics-column-unit=byte does, in text and JSON.
TEST(Checker, ColumnsInBytes)
{
    const std::string text = "\t{ int x;\n/* ボマ */ {\n";
    EXPECT_EQ(run_checker({"--column-unit=byte", "-"}, text).out, "<stdin>:1:2: error: 1行目の{が閉じられていません\n"
                                                                  "<stdin>:2:14: error: 2行目の{が閉じられていません\n");
    EXPECT_EQ(run_checker({"--column-unit=display", "-"}, text).out, run_checker({"-"}, text).out);
    const CheckerRun json = run_checker({"--format=json", "--column-unit=byte", "-"}, text);
    EXPECT_NE(json.out.find("\"column_unit\":\"byte\""), std::string::npos);
    EXPECT_NE(json.out.find("{\"line\":2,\"column\":14,"), std::string::npos) << json.out;
    // Shift_JIS is counted in the bytes of its UTF-8 form, as an editor holds it.
    EXPECT_EQ(run_checker({"--column-unit=byte", "-q", sjis}).out,
              sjis + ":3:1: error: 3行目の{が閉じられていません\n" + sjis + note(3, 2, "行目の終わりに}"));
    EXPECT_EQ(run_checker({"--column-unit=byte", "-"}, "\x83\x7B\x83\x7D {\n").out,
              "<stdin>:1:8: error: 1行目の{が閉じられていません\n<stdin>" + note(1, 9, "行目の終わりに}"));
    EXPECT_EQ(run_checker({"--column-unit=pixels", "-"}, text).status, 2);
}

// Several files in one CSV: each record starts with its file's path; one file
// gives exactly what the window exports.
TEST(Checker, CsvOfSeveralFilesTellsThemApart)
{
    test::TempDir dir;
    test::write_file(dir.file("a\"b.c"), "{\n}\n");
    const CheckerRun one = run_checker({"--csv", dir.file("a\"b.c")});
    EXPECT_EQ(one.out, "1,\"{2 \",\"{\"\r\n2,\"}1 \",\"}\"\r\n");
    const CheckerRun two = run_checker({"--csv", dir.file("a\"b.c"), stop});
    const std::string quoted = "\"" + dir.path() + "/a\"\"b.c\",";
    EXPECT_EQ(two.out.rfind(quoted + "1,\"{2 \",\"{\"\r\n" + quoted + "2,\"}1 \",\"}\"\r\n\"" + stop + "\",1,", 0), 0u) << two.out;
}

// A name that is not UTF-8 is given readably and, beside it, exactly.
TEST(Checker, JsonKeepsEveryNameExactly)
{
    test::TempDir dir;
    test::write_file(dir.file("bad\xFF.c"), "{}\n");
    test::write_file(dir.file("bad\xFE.c"), "{}\n");
    const CheckerRun r = run_checker({"--format=json", dir.file("bad\xFE.c"), dir.file("bad\xFF.c")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"path\":\"" + dir.path() + "/bad\uFFFD.c\",\"path_base64\":\""), std::string::npos) << r.out;
    const std::size_t first = r.out.find("path_base64");
    const std::size_t second = r.out.find("path_base64", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(r.out.substr(first, 80), r.out.substr(second, 80));
}

TEST(Checker, ManyFilesComeOutInOrder)
{
    test::TempDir dir;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.c", i);
        test::write_file(dir.file(name), i % 3 ? "{}\n" : std::string(i, '\n') + "{\n");
        if (i % 3 == 0) {
            expected += dir.file(name) + ":" + std::to_string(i + 1) + ":1: error: " + std::to_string(i + 1) + "行目の{が閉じられていません\n";
            expected += dir.file(name) + note(i + 1, 2, "行目の終わりに}");
        }
    }
    const CheckerRun r = run_checker({"--quiet", dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected);
}

// More files than the checker lists ahead of its output, of sizes that differ
// by far, and many whose problems are too many to hold, so that each stays
// open until the output reads it again: every file in order, within a small
// limit of open files.
TEST(Checker, LongFoldersComeOutWholeWithFewFilesOpen)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
    test::TempDir dir;
    std::string expected;
    for (int i = 0; i < 2500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%d/f%04d.c", i / 500, i);
        const std::string path = dir.file(name);
        if (i % 500 == 0) fs::create_directories(fs::path(path).parent_path());
        // The first is long to report, so that the others are checked far ahead of it.
        const int open = i == 0 ? 300000 : i % 4 == 3 ? 1100 : 0;
        if (open) {
            test::write_file(path, std::string(open, '{') + "\n");
            for (int c = 1; c <= open; ++c) expected += path + ":1:" + std::to_string(c) + ": error: 1行目の{が閉じられていません\n";
        } else {
            test::write_file(path, i % 7 ? "int f() {}\n" : "/*" + std::string(10000, ' ') + "*/ int f() {}\n");
            expected += path + ": {}の数は合ってます。\n";
        }
    }
    // Room for a file open on each core, a few folders and a few held files.
    const std::string most_files = "--nofile=" + std::to_string(std::thread::hardware_concurrency() + 48);
    const CheckerRun r = run_checker({dir.path()}, {}, Streams::apart, {"/usr/bin/prlimit", most_files, "--"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.empty()) << r.err.substr(0, 400);
    EXPECT_TRUE(r.out == expected) << "the output differs from every file's report in path order";
}

TEST(Checker, UnreadableFilesGiveStatusTwoAndTheRestIsChecked)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "{}");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& bad : {dir.file("missing.c"), dir.file("fifo"), std::string("/dev/null"), dir.file("a.c/x")}) {
        const CheckerRun r = run_checker({bad, unclosed});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, unclosed_out);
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
    EXPECT_EQ(r.out, "{\"tool\":{\"name\":\"mirutona-check\",\"version\":\"" MIRUTONA_VERSION "\"},\"column_unit\":\"display\",\"files\":[\n"
                     "{\"path\":\"" + balanced + "\",\"encoding\":\"ascii\",\"lines\":7,\"balanced\":true,\"problems\":[]},\n"
                     "{\"path\":\"" + stop + "\",\"encoding\":\"ascii\",\"lines\":4,\"balanced\":false,\"problems\":[\n"
                     "{\"line\":3,\"column\":1,\"kind\":\"unmatched-closing-brace\",\"severity\":\"error\",\"text\":\"3行目の}に対応する{がありません\"}]},\n"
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
                         "<stdin>:2:1: warning: 2行目に表示順を変える制御文字 U+2066 があります\n"
                         "<stdin>" + note(1, 2, "行目の終わりに{"));
    const CheckerRun json = run_checker({"--format=json", "--stdin-name=t.c", "-"}, "\xD8\x9C{}\n");
    EXPECT_NE(json.out.find("{\"line\":1,\"column\":1,\"kind\":\"bidi-control-character\",\"severity\":\"warning\""),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"balanced\":true"), std::string::npos);
}

// What an input method left on gives for "        }": eight ideographic
// spaces and a full-width brace. Warned about outside comments (and literals,
// when they are read), in UTF-8 and Shift_JIS alike and in every format; the
// status stays that of the braces.
TEST(Checker, FullwidthLookAlikesAreWarnedAbout)
{
    for (const char* name : {"fullwidth.c", "fullwidth_sjis.c"}) {
        const std::string f = test::fixture(name);
        const std::string error = f + ":4:16: error: 4行目の{が閉じられていません\n";
        const std::string line7 = f + ":7:1: warning: 7行目のインデントに全角スペースがあります\n";
        const std::string literal = f + ":7:21: warning: 7行目の｛は全角です\n";
        const std::string line8 = f + ":8:1: warning: 8行目のインデントに全角スペースがあります\n" +
                                  f + ":8:9: warning: 8行目の｝は全角です\n";
        const CheckerRun r = run_checker({f});
        EXPECT_EQ(r.status, 1) << name;
        // The '}' is there, written full-width: the note names it.
        const std::string named = f + ":8:9: note: 8行目の｝は全角です。半角の}なら数が合います\n";
        EXPECT_EQ(r.out, error + line7 + literal + line8 + named) << name;
        const CheckerRun literals = run_checker({"--ignore-literals", f});
        EXPECT_EQ(literals.out, error + line7 + line8 + named) << name;
    }

    // A balanced text stays balanced; inside comments nothing is said.
    const std::string balanced_text = "int f() {\n\xE3\x80\x80return 1; // \xEF\xBD\x9D\n}\n/* \xEF\xBD\x9B\n\xE3\x80\x80 */\n";
    const CheckerRun ok = run_checker({"-q", "-"}, balanced_text);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "<stdin>:2:1: warning: 2行目のインデントに全角スペースがあります\n");
    // U+3000 after code is ordinary text; a second byte 0x81 in Shift_JIS ("ａ" is 82 81) is no lead.
    for (const std::string& text : {std::string("int a;\xE3\x80\x80\n"), std::string("\x82\x81\x6F\x82\x81\x40{}\n"), std::string("\x82\xA0\n")}) {
        const CheckerRun none = run_checker({"-q", "-"}, text);
        EXPECT_EQ(none.status, 0) << text;
        EXPECT_EQ(none.out, "") << text;
    }

    const CheckerRun json = run_checker({"--format=json", "--stdin-name=t.c", "-"}, "{\n\x81\x40\x81\x70}\n");
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"encoding\":\"shift_jis\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"line\":2,\"column\":1,\"kind\":\"fullwidth-space\",\"severity\":\"warning\","
                            "\"text\":\"2行目のインデントに全角スペースがあります\"},\n"
                            "{\"line\":2,\"column\":3,\"kind\":\"fullwidth-brace\",\"severity\":\"warning\",\"text\":\"2行目の｝は全角です\"}"),
              std::string::npos) << json.out;
    const CheckerRun sarif = run_checker({"--format=sarif", "-"}, "\xEF\xBD\x9B\n");
    EXPECT_NE(sarif.out.find("{\"ruleId\":\"fullwidth-brace\",\"ruleIndex\":4,\"level\":\"warning\""), std::string::npos) << sarif.out;
    EXPECT_NE(sarif.out.find("\"id\":\"fullwidth-space\",\"name\":\"FullwidthSpace\""), std::string::npos);

    const CheckerRun help = run_checker({"--help"});
    for (const char* kind : {"fullwidth-brace", "fullwidth-space", "U+FF5B", "U+3000"})
        EXPECT_NE(help.out.find(kind), std::string::npos) << kind;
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
