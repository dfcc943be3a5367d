// SPDX-License-Identifier: MIT
#include "core/files/file_write.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/content_hash.h"
#include "core/files/kept_name.h"
#include "core/files/left_copies.h"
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

FileIdentity identity(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return identity_of(st);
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

// Fails one step as the system would; 0 for the others.
WriteFaults failing(WriteStep step, int err)
{
    return {[step, err](WriteStep at) { return at == step ? err : 0; }};
}

// A failed write says what became of the file: untouched, put back, or kept
// in a copy that the message names.
TEST(WriteTarget, AFailedWriteSaysWhatBecameOfTheFile)
{
    test::TempDir dir;
    test::TempDir cache;
    const std::string path = dir.file("a.c");
    const struct {
        const char* what;
        std::string bytes;
        WriteFaults faults;
        WriteError::Code code;
        int err;
    } cases[] = {
        {"no byte changed", "n", failing(WriteStep::half_written, EPERM), WriteError::Code::cannot_write, EPERM},
        {"half written, put back", "new bytes\n", failing(WriteStep::half_written, ENOSPC), WriteError::Code::restored, ENOSPC},
        {"room taken, put back", "new and longer bytes\n", failing(WriteStep::space_reserved, ENOSPC),
         WriteError::Code::restored, ENOSPC},
        {"not synced, put back", "new bytes\n", failing(WriteStep::new_written, EIO), WriteError::Code::restored, EIO},
        {"not put back", "new bytes\n",
         {[](WriteStep at) { return at == WriteStep::half_written ? ENOSPC : at == WriteStep::restoring ? EIO : 0; }},
         WriteError::Code::not_restored, ENOSPC},
    };
    for (const auto& c : cases) {
        fs::remove(path);
        fs::remove(dir.file("b.c"));
        make(path, "old\n", 04750);
        ASSERT_EQ(::link(path.c_str(), dir.file("b.c").c_str()), 0); // forces the write in place
        const FileState before = file_state(path);
        const FileIdentity loaded = identity(path);
        const auto result = write_path(path, c.bytes, false, {cache.path()}, c.faults);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().code, c.code) << c.what;
        EXPECT_EQ(result.error().sys_errno, c.err) << c.what;
        if (c.code == WriteError::Code::not_restored) {
            EXPECT_EQ(result.error().copy.rfind(dir.path() + "/.a.c.mirutona-old-", 0), 0u) << result.error().copy;
            EXPECT_EQ(test::read_file(result.error().copy), "old\n");
            continue;
        }
        EXPECT_EQ(file_state(path), before) << c.what << ": bytes, mode and all as they were";
        EXPECT_EQ(test::tree_state(dir.path()).size(), 2u) << c.what << ": no copy left";
        if (c.code == WriteError::Code::restored) {
            // Times put back too: the next save finds the file as it was loaded.
            EXPECT_EQ(result.error().identity, loaded) << c.what;
            EXPECT_EQ(identity(path), loaded) << c.what;
        }
    }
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

// The value of a security.capability attribute granting CAP_NET_RAW.
std::string capability()
{
    vfs_cap_data data{};
    data.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    data.data[0].permitted = 1u << CAP_NET_RAW;
    return std::string(reinterpret_cast<const char*>(&data), XATTR_CAPS_SZ_2);
}

void set_capability(const std::string& path)
{
    const std::string value = capability();
    ASSERT_EQ(::setxattr(path.c_str(), "security.capability", value.data(), value.size(), 0), 0) << std::strerror(errno);
}

// A write in place clears set-id bits (unless root writes) and always drops
// security.capability: both are put back, and what cannot be is said.
TEST(WriteTarget, InPlaceKeepsWhatAWriteClears)
{
    if (!test::running_as_root()) GTEST_SKIP() << "needs root to give a file capabilities";
    test::TempDir dir;
    const std::string path = dir.file("tool");
    make(path, "old\n", 06755);
    set_capability(path);
    ASSERT_EQ(::link(path.c_str(), dir.file("tool-link").c_str()), 0);
    const FileState before = file_state(path);

    const auto written = write_path(path, "new\n");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value().method, WriteMethod::in_place);
    EXPECT_TRUE(written.value().not_kept.empty());
    EXPECT_EQ(without_bytes(file_state(path), true), without_bytes(before, true));
    EXPECT_EQ(file_state(path).xattrs.count("security.capability"), 1u);
}

// Users without root, each case in a child process as nobody.
TEST(WriteTarget, AsAnotherUser)
{
    if (!test::running_as_root()) GTEST_SKIP() << "needs root to act as nobody";
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.file("locked"); // root's, 0755
    const std::string open = dir.file("open");     // root's, 0777
    const std::string blind = dir.file("blind");   // nobody's, 0333: written and searched, never listed
    const std::string cache = dir.file("cache");   // nobody's
    for (const std::string& d : {locked, open, blind, cache}) fs::create_directory(d);
    ::chmod(open.c_str(), 0777);
    ::chown(blind.c_str(), test::nobody_id, test::nobody_id);
    ::chown(cache.c_str(), test::nobody_id, test::nobody_id);
    const unsigned nobody = test::nobody_id;
    make(locked + "/mine.c", "old\n", 0644, nobody, nobody);
    make(open + "/roots.c", "old\n", 0664, 0, nobody);
    make(open + "/readonly.c", "old\n", 0444, nobody, nobody);
    make(open + "/setid", "old\n", 06755, nobody, nobody);
    ASSERT_EQ(::link((open + "/setid").c_str(), (open + "/setid-link").c_str()), 0);
    make(open + "/capable", "old\n", 0755, nobody, nobody);
    set_capability(open + "/capable");
    ASSERT_EQ(::link((open + "/capable").c_str(), (open + "/capable-link").c_str()), 0);
    make(blind + "/hidden.c", "old\n", 0644, nobody, nobody);
    ::chmod(blind.c_str(), 0333);

    const struct {
        std::string path;
        std::optional<WriteMethod> method; // else refused
        std::vector<std::string> not_kept;
        bool may_create = false;
    } cases[] = {
        {locked + "/mine.c", WriteMethod::in_place, {}},
        {open + "/roots.c", WriteMethod::in_place, {}},
        {open + "/readonly.c", std::nullopt, {}},  // write-protected: refused, as an editor would
        {open + "/setid", WriteMethod::in_place, {}}, // the kernel clears set-id bits; they are put back
        {open + "/capable", WriteMethod::in_place, {"security.capability"}}, // only root may put it back
        {blind + "/hidden.c", WriteMethod::in_place, {}}, // a rename there could not be synced
        {blind + "/new.c", WriteMethod::created, {}, true},
    };
    for (const auto& c : cases) {
        const FileState before = file_state(c.path);
        EXPECT_TRUE(test::as_nobody([&] {
            const auto r = write_path(c.path, "new\n", c.may_create, {cache + "/mirutona"});
            if (!c.method) return !r.ok() && r.error().code == WriteError::Code::not_writable;
            return r.ok() && r.value().method == *c.method && r.value().not_kept == c.not_kept;
        })) << c.path;
        const FileState after = file_state(c.path);
        if (!c.method) {
            EXPECT_EQ(after, before) << c.path;
            continue;
        }
        EXPECT_EQ(after.bytes, "new\n") << c.path;
        if (c.may_create) continue;
        FileState expected = without_bytes(before, true);
        for (const std::string& name : c.not_kept) expected.xattrs.erase(name);
        EXPECT_EQ(without_bytes(after, true), expected) << c.path;
    }
    ::chmod(blind.c_str(), 0755);
    for (const auto& [path, state] : test::tree_state(dir.path())) {
        EXPECT_EQ(path.find(".mirutona-"), std::string::npos) << path << " left behind";
    }
}

// Copies of the old bytes go beside the file, else to the next place, on any
// failure: here a full disk beside the file.
TEST(WriteTarget, ACopyThatFindsNoRoomBesideGoesElsewhere)
{
    if (!test::running_as_root()) GTEST_SKIP() << "needs root to mount a small file system";
    test::TempDir dir;
    test::TempDir cache;
    const std::string small = dir.file("small");
    fs::create_directory(small);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Mounted in a namespace of this child's own, so that nothing outlives it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(77);
        const std::string path = small + "/a.c";
        test::write_file(path, std::string(100 * 1024, 'o'));
        if (::link(path.c_str(), (small + "/b.c").c_str()) != 0) ::_exit(2);
        // Fill what is left.
        const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        const auto r = write_path(path, std::string(100 * 1024, 'n'), false, {cache.path() + "/mirutona"});
        const bool ok = r.ok() && r.value().method == WriteMethod::in_place
                        && test::read_file(path) == std::string(100 * 1024, 'n')
                        && fs::is_empty(cache.path() + "/mirutona") && test::tree_state(small).size() == 3;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What decided the write, and the file the name leads to, are looked at again
// just before writing: any change is met with `changed` and nothing written.
TEST(WriteTarget, WhatChangesAfterOpeningIsMetBeforeWriting)
{
    const bool root = test::running_as_root();
    test::TempDir dir;
    const std::string sub = dir.file("sub");
    const std::string path = sub + "/a.c";
    const struct {
        const char* what;
        std::function<void()> change;
        bool needs_root = false;
    } changes[] = {
        {"replaced by another file", [&] { test::write_file(sub + "/other.c", "other\n"); fs::rename(sub + "/other.c", path); }},
        {"deleted", [&] { fs::remove(path); }},
        {"its mode changed", [&] { ::chmod(path.c_str(), 0600); }},
        {"its owner changed", [&] { ::chown(path.c_str(), test::nobody_id, test::nobody_id); }, true},
        {"a new hard link", [&] { ::link(path.c_str(), (sub + "/a-link.c").c_str()); }},
        {"its bytes changed", [&] { test::write_file(path, "theirs\n"); }},
        {"made immutable", [&] { test::set_immutable(path, true); }, true},
        {"a symlink planted in its place",
         [&] { fs::remove(path); fs::create_symlink(dir.file("secret.c"), path); }},
        {"its folder moved away and another put there",
         [&] { fs::rename(sub, dir.file("moved")); fs::create_directory(sub); test::write_file(path, "old\n"); }},
    };
    const auto clear = [&] {
        for (const std::string& p : {path, dir.file("moved/a.c")}) {
            if (fs::is_regular_file(fs::symlink_status(p))) test::set_immutable(p, false);
        }
        for (const std::string& d : {sub, dir.file("moved")}) fs::remove_all(d);
    };
    for (const bool linked : {false, true}) {
        for (const bool mid_write : {false, true}) {
            for (const auto& c : changes) {
                if (c.needs_root && !root) continue;
                const std::string what = std::string(c.what) + (linked ? ", in place" : ", by rename")
                                         + (mid_write ? ", during the write" : ", before it");
                clear();
                fs::create_directory(sub);
                test::write_file(dir.file("secret.c"), "secret\n");
                make(path, "old\n", 0644);
                if (linked) {
        ASSERT_EQ(::link(path.c_str(), (sub + "/b.c").c_str()), 0);
    }
                auto target = WriteTarget::open(path, true);
                ASSERT_TRUE(target.ok()) << what;
                std::map<std::string, FileState> changed;
                const WriteStep last = linked ? WriteStep::copy_kept : WriteStep::temp_written;
                WriteFaults faults{[&](WriteStep step) {
                    if (mid_write && step == last) {
                        c.change();
                        changed = test::tree_state(dir.path());
                        std::erase_if(changed, [](const auto& entry) { return entry.first.find(".mirutona-") != std::string::npos; });
                    }
                    return 0;
                }};
                if (!mid_write) {
                    c.change();
                    changed = test::tree_state(dir.path());
                }
                const auto written = target.value().write("new\n", {}, faults);
                ASSERT_FALSE(written.ok()) << what;
                EXPECT_EQ(written.error().code, WriteError::Code::changed) << what;
                EXPECT_EQ(test::tree_state(dir.path()), changed) << what << ": something was written";
            }
        }
    }
    clear();

    // A file that appears where one was to be made.
    auto target = WriteTarget::open(dir.file("new.c"), true);
    ASSERT_TRUE(target.ok());
    test::write_file(dir.file("new.c"), "theirs\n");
    const auto written = target.value().write("mine\n", {});
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, WriteError::Code::changed);
    EXPECT_EQ(test::read_file(dir.file("new.c")), "theirs\n");
}

// Whatever step a write is killed at, the file holds its old bytes or its new
// ones, or the copy of the old bytes is offered back and puts them back.
TEST(WriteTarget, AKillAtAnyStepLosesNothing)
{
    test::TempDir dir;
    test::TempDir cache;
    const std::string path = dir.file("a.c");
    const std::string old_bytes(40 * 1024, 'o');
    const std::string new_bytes(60 * 1024, 'n');
    const WriteStep steps[] = {WriteStep::temp_written, WriteStep::swapping,       WriteStep::renamed,
                               WriteStep::copy_written, WriteStep::copy_kept,      WriteStep::space_reserved,
                               WriteStep::half_written, WriteStep::new_written};
    int half_done = 0;
    for (const bool linked : {false, true}) {
        for (const WriteStep step : steps) {
            const std::string what = std::string(linked ? "in place" : "by rename") + ", step "
                                     + std::to_string(static_cast<int>(step));
            fs::remove(path);
            fs::remove(dir.file("b.c"));
            make(path, old_bytes, 0644);
            if (linked) {
        ASSERT_EQ(::link(path.c_str(), dir.file("b.c").c_str()), 0);
    }
            const pid_t pid = ::fork();
            if (pid == 0) {
                const auto r = write_path(path, new_bytes, false, {cache.path()}, {[step](WriteStep at) {
                                              if (at == step) ::raise(SIGKILL);
                                              return 0;
                                          }});
                ::_exit(r.ok() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            const std::string now = test::read_file(path);
            const LeftCopies found = find_left_copies(path, {cache.path()});
            const auto& offered = found.offered;
            EXPECT_TRUE(found.unmatched.empty()) << what;
            if (now == old_bytes || now == new_bytes) {
                EXPECT_TRUE(offered.empty()) << what;
            } else {
                ++half_done;
                ASSERT_EQ(offered.size(), 1u) << what << ": the file is half written and no copy is offered";
                EXPECT_EQ(test::read_file(offered[0].path), old_bytes) << what;
                EXPECT_TRUE(restore_left_copy(path, found, offered[0], {cache.path()}).ok()) << what;
                EXPECT_EQ(test::read_file(path), old_bytes) << what;
            }
            for (const std::string& d : {dir.path(), cache.path()}) {
                for (const auto& [p, state] : test::tree_state(d)) {
                    EXPECT_EQ(p.find(".mirutona-"), std::string::npos) << what << ": " << p << " left behind";
                }
            }
        }
    }
    EXPECT_EQ(half_done, 2) << "killed with room taken, and half-way";
}

// Of what a write left behind, only a copy that may hold the file's last whole
// version is offered; what is of no use goes, and what is not ours stays.
TEST(LeftCopies, OnlyACopyThatMayBeNeededIsOffered)
{
    test::TempDir dir;
    test::TempDir cache;
    const std::string path = dir.file("a.c");
    const std::string now = "half new, half old\n";
    test::write_file(path, now);
    const InodeIdentity id = test::inode_identity_of(path);
    const auto kept = [&](bool beside, KeptName::Kind kind, std::uint64_t hash, const char* unique, std::uint64_t ino = 0) {
        KeptName k{kind, id, now.size(), hash};
        if (ino) k.file.ino = ino;
        return (beside ? dir.path() : cache.path()) + "/" + format_kept_name("a.c", beside, k, unique);
    };
    using Kind = KeptName::Kind;
    const std::string offered_beside = kept(true, Kind::old, 1, "AAAAAA");
    const std::string offered_cache = kept(false, Kind::old, 1, "BBBBBB");
    const std::string in_use = kept(false, Kind::old, 1, "CCCCCC");
    const std::string others = kept(true, Kind::old, 1, "DDDDDD", id.ino + 1);
    const std::string foreign = kept(false, Kind::old, 1, "EEEEEE");
    const std::string removed[] = {
        kept(true, Kind::fresh, 0, "FFFFFF"),                 // new bytes that never took the name
        kept(true, Kind::part, 1, "GGGGGG"),                  // a copy never finished
        kept(true, Kind::old, content_hash(now), "HHHHHH"),   // the write did finish
        kept(false, Kind::old, 1, "IIIIII"),                  // the file still holds these bytes
    };
    for (const std::string& p : {offered_beside, offered_cache, in_use, others, foreign}) test::write_file(p, "old\n");
    for (const std::string& p : removed) test::write_file(p, p.find("IIIIII") != std::string::npos ? now : "old\n");
    const bool root = test::running_as_root();
    if (root) {
        ASSERT_EQ(::chown(foreign.c_str(), test::nobody_id, test::nobody_id), 0);
    }
    const int holder = ::open(in_use.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const LeftCopies found = find_left_copies(path, {cache.path()});
    ::close(holder);
    std::vector<std::string> offered;
    for (const LeftCopy& copy : found.offered) offered.push_back(copy.path);
    EXPECT_EQ(found.unmatched, std::vector<std::string>{others});
    std::vector<std::string> expected{offered_cache, offered_beside};
    if (!root) expected.push_back(foreign);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
    for (const std::string& p : removed) EXPECT_FALSE(fs::exists(p)) << p;
    for (const std::string& p : {offered_beside, offered_cache, in_use, others, foreign}) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(test::read_file(path), now);
}

TEST(KeptName, ReadsBackWhatItWrites)
{
    const KeptName k{KeptName::Kind::old, {0xa6fcb9603ab8fbaa, 0x123456789abc, 0xffffffffffffffff}, 0x4000000,
                     0xfedcba9876543210};
    for (const std::string& base : {std::string("a.c"), std::string("x.mirutona-old-1-2-3-ABCDEF"), std::string(300, 'n')}) {
        const std::string name = format_kept_name(base, true, k, "Zz09aB");
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.rfind(kept_name_prefix(base, true), 0), 0u);
        const auto back = parse_kept_name(name);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->kind, k.kind);
        EXPECT_EQ(back->file, k.file);
        EXPECT_EQ(back->size, k.size);
        EXPECT_EQ(back->hash, k.hash);
    }
    EXPECT_FALSE(parse_kept_name("a.c.mirutona-odd-1-2-3-ABCDEF"));
    EXPECT_FALSE(parse_kept_name("a.c.mirutona-old-1-2-ABCDEF"));
    EXPECT_FALSE(parse_kept_name(".a.c.mirutona-old-803-1234-fedc-ABCDEF")); // the earlier form: left alone
    EXPECT_FALSE(parse_kept_name("a.c"));
}

} // namespace
} // namespace mirutona
