#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;

namespace mirutona {
namespace {

struct CheckerRun {
    int status;
    std::string out;
    std::string err;
};

CheckerRun run_checker(const std::vector<std::string>& args)
{
    test::TempDir dir;
    const std::string out = dir.file("out");
    const std::string err = dir.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

TEST(Checker, ReportsEveryFileInOrder)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{balanced}, 0, balanced + ": {}の数は合ってます。\n"},
        {{empty}, 0, empty + ": {}の数は合ってます。\n"},
        {{unclosed}, 1, unclosed + ":1: 1行目の{が閉じられていません\n"},
        {{stop}, 1, stop + ":3: 3行目の}に対応する{がありません\n" + stop + ":3: 3行目の}が閉じられていません\n"},
        {{sjis}, 1, sjis + ":3: 3行目の{が閉じられていません\n"},
        {{balanced, "--", unclosed}, 1, balanced + ": {}の数は合ってます。\n" + unclosed + ":1: 1行目の{が閉じられていません\n"},
    };
    for (const auto& c : cases) {
        const CheckerRun r = run_checker(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Checker, UnreadableFilesGiveStatusTwoAndTheRestIsChecked)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "{}");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& bad : {dir.file("missing.c"), dir.path(), dir.file("fifo"), std::string("/dev/null"),
                                  dir.file("a.c/x")}) {
        const CheckerRun r = run_checker({bad, unclosed});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, unclosed + ":1: 1行目の{が閉じられていません\n");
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
    const CheckerRun s = run_checker({"--csv", stop});
    EXPECT_EQ(s.out, "1,\"{2 \",\"int f() {\"\r\n2,\"}1 \",\"}\"\r\n3,\"}0 \",\"}\"\r\n4,\"\",\"{\"\r\n");
}

TEST(Checker, UsageAndBadOptions)
{
    const CheckerRun help = run_checker({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: mirutona-check [--csv] FILE..."), std::string::npos);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", balanced}, std::vector<std::string>{}}) {
        const CheckerRun bad = run_checker(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find("usage:"), std::string::npos);
    }
}

} // namespace
} // namespace mirutona
