#include "core/file_write.h"

#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/file_state.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

namespace fs = std::filesystem;
using test::FileState;
using test::file_state;

Result<Written, WriteError> write_path(const std::string& path, std::string_view bytes, bool may_create = false,
                                       const std::vector<std::string>& copy_dirs = {}, const WriteFaults& faults = {})
{
    auto target = WriteTarget::open(path, may_create);
    if (!target) return fail(target.error());
    return target.value().write(bytes, copy_dirs, faults);
}

// Everything about the file but its bytes, inode and (for a rename) nothing else may change.
FileState without_bytes(FileState s, bool keep_ino)
{
    s.bytes.clear();
    if (!keep_ino) s.ino = 0;
    return s;
}

void make(const std::string& path, const std::string& bytes, unsigned mode, unsigned uid = ::geteuid(),
          unsigned gid = ::getegid())
{
    test::write_file(path, bytes);
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The file comes back with the new bytes and nothing else changed: owner,
// group, every mode bit, extended attributes; renamed only when all of that holds.
TEST(WriteTarget, KeepsOwnerModeAndAttributes)
{
    test::TempDir dir;
    const bool root = test::running_as_root();
    const struct {
        const char* what;
        unsigned mode;
        bool foreign_owner; // nobody:nogroup, which only root can give a new file
        const char* xattr;
    } cases[] = {
        {"ordinary", 0644, false, nullptr},
        {"read-only, another owner", 0444, true, nullptr},
        {"no permission at all", 0000, true, nullptr},
        {"set-user-id", 04755, false, nullptr},
        {"set-group-id", 02755, false, nullptr},
        {"sticky", 01644, false, nullptr},
        {"an extended attribute", 0640, false, "kept"},
    };
    for (const auto& c : cases) {
        if (c.foreign_owner && !root) continue;
        const std::string path = dir.file("a.c");
        make(path, "old\n", c.mode, c.foreign_owner ? test::nobody_id : ::geteuid(),
             c.foreign_owner ? test::nobody_id : ::getegid());
        if (c.xattr) {
            ASSERT_EQ(::setxattr(path.c_str(), "user.mirutona", c.xattr, std::strlen(c.xattr), 0), 0);
        }
        const FileState before = file_state(path);

        const auto written = write_path(path, "new\r\n");
        ASSERT_TRUE(written.ok()) << c.what;
        const FileState after = file_state(path);
        EXPECT_EQ(after.bytes, "new\r\n") << c.what;
        EXPECT_EQ(without_bytes(after, false), without_bytes(before, false)) << c.what;
        EXPECT_EQ(written.value().method, WriteMethod::renamed) << c.what;
        EXPECT_EQ(test::tree_state(dir.path()).size(), 1u) << c.what << ": something left beside";
        fs::remove(path);
    }
}

TEST(WriteTarget, LinkedFilesAreRewrittenInPlace)
{
    test::TempDir dir;
    const std::string path = dir.file("hard.c");
    make(path, "old text that is longer\n", 0640);
    ASSERT_EQ(::link(path.c_str(), dir.file("other.c").c_str()), 0);
    fs::create_symlink("hard.c", dir.file("link.c"));
    const FileState before = file_state(path);

    for (const std::string& name : {std::string("hard.c"), std::string("link.c")}) {
        const auto written = write_path(dir.file(name), "new " + name + "\n");
        ASSERT_TRUE(written.ok()) << name;
        EXPECT_EQ(written.value().method, WriteMethod::in_place);
        EXPECT_EQ(written.value().identity.ino, before.ino);
        EXPECT_EQ(test::read_file(dir.file("other.c")), "new " + name + "\n");
        EXPECT_EQ(without_bytes(file_state(path), true), without_bytes(before, true));
    }
    EXPECT_EQ(file_state(dir.file("link.c")).kind, "link -> hard.c");
    EXPECT_EQ(test::tree_state(dir.path()).size(), 3u); // no copy left behind
}

TEST(WriteTarget, RefusesWhatIsNotARegularFileAndLeavesItAlone)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink("loop", dir.file("loop"));
    fs::create_symlink("nowhere.csv", dir.file("dangling.csv"));
    if (test::running_as_root()) {
        ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    const auto before = test::tree_state(dir.path());

    for (const char* name : {"fifo", "folder", "loop", "dangling.csv", "null", "folder/"}) {
        if (!fs::exists(fs::symlink_status(dir.file(name)))) continue;
        const auto target = WriteTarget::open(dir.file(name), true);
        ASSERT_FALSE(target.ok()) << name;
        EXPECT_EQ(target.error().code, WriteError::Code::not_regular) << name;
    }
    EXPECT_EQ(test::tree_state(dir.path()), before);
}

TEST(WriteTarget, CreatesOnlyWhenAllowed)
{
    test::TempDir dir;
    const auto missing = WriteTarget::open(dir.file("new.csv"), false);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, WriteError::Code::cannot_open);
    EXPECT_FALSE(WriteTarget::open(dir.file("no/such/folder.csv"), true).ok());

    const mode_t mask = ::umask(022);
    const auto written = write_path(dir.file("new.csv"), "a,b\r\n", true);
    ::umask(mask);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value().method, WriteMethod::created);
    const FileState s = file_state(dir.file("new.csv"));
    EXPECT_EQ(s.bytes, "a,b\r\n");
    EXPECT_EQ(s.mode, 0644u);
    EXPECT_EQ(test::tree_state(dir.path()).size(), 1u);
}

TEST(WriteTarget, AFailedWriteLeavesTheOldBytes)
{
    test::TempDir dir;
    test::TempDir cache;
    const std::string path = dir.file("a.c");
    make(path, "old\n", 0640);
    ASSERT_EQ(::link(path.c_str(), dir.file("b.c").c_str()), 0); // forces the write in place
    const auto before = test::tree_state(dir.path());

    const auto clean = write_path(path, "new\n", false, {cache.path()}, WriteFaults{true, false});
    ASSERT_FALSE(clean.ok());
    EXPECT_EQ(clean.error().code, WriteError::Code::cannot_write);
    EXPECT_EQ(clean.error().sys_errno, ENOSPC);
    EXPECT_EQ(test::tree_state(dir.path()).size(), before.size());
    EXPECT_EQ(file_state(path).bytes, "old\n");

    const auto lost = write_path(path, "new\n", false, {cache.path()}, WriteFaults{true, true});
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().code, WriteError::Code::not_restored);
    EXPECT_EQ(lost.error().copy.rfind(dir.path() + "/.a.c.mirutona-", 0), 0u) << lost.error().copy;
    EXPECT_EQ(test::read_file(lost.error().copy), "old\n");
}

// A real failure: the file size limit stops the new bytes half-way.
TEST(WriteTarget, AFileSizeLimitIsMetAndTheOldBytesComeBack)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    make(path, "old\n", 0640);
    ASSERT_EQ(::link(path.c_str(), dir.file("b.c").c_str()), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto r = write_path(path, std::string(1000, 'x'));
        ::_exit(!r.ok() && r.error().code == WriteError::Code::cannot_write ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(file_state(path).bytes, "old\n");
    EXPECT_EQ(test::tree_state(dir.path()).size(), 2u);
}

// Users without root: a folder they cannot write, a file of root's they may
// write, a read-only file of their own.
TEST(WriteTarget, AsAnotherUser)
{
    if (!test::running_as_root()) GTEST_SKIP() << "needs root to act as nobody";
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.file("locked"); // root's, 0755
    const std::string open = dir.file("open");     // root's, 0777
    const std::string cache = dir.file("cache");   // nobody's
    for (const std::string& d : {locked, open, cache}) fs::create_directory(d);
    ::chmod(open.c_str(), 0777);
    ::chown(cache.c_str(), test::nobody_id, test::nobody_id);
    make(locked + "/mine.c", "old\n", 0644, test::nobody_id, test::nobody_id);
    make(open + "/roots.c", "old\n", 0664, 0, test::nobody_id);
    make(open + "/readonly.c", "old\n", 0444, test::nobody_id, test::nobody_id);
    const auto before = test::tree_state(dir.path());

    EXPECT_TRUE(test::as_nobody([&] {
        const auto a = write_path(locked + "/mine.c", "new\n", false, {cache + "/mirutona"});
        const auto b = write_path(open + "/roots.c", "new\n", false, {cache + "/mirutona"});
        const auto c = write_path(open + "/readonly.c", "new\n", false, {cache + "/mirutona"});
        return a.ok() && a.value().method == WriteMethod::in_place && b.ok() && b.value().method == WriteMethod::in_place
               && c.ok() && c.value().method == WriteMethod::renamed;
    }));
    auto after = test::tree_state(dir.path());
    for (const std::string& f : {locked + "/mine.c", open + "/roots.c", open + "/readonly.c"}) {
        EXPECT_EQ(after[f].bytes, "new\n") << f;
        const bool renamed = f == open + "/readonly.c";
        EXPECT_EQ(without_bytes(after[f], !renamed), without_bytes(before.at(f), !renamed)) << f;
    }
    after.erase(cache + "/mirutona"); // made for the copy, which is gone again
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
} // namespace mirutona
