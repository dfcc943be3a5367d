// SPDX-License-Identifier: MIT
// What another process, or another user, can do to a save or to the putting
// back of an interrupted one at the last moment: each must lose nothing.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/content_hash.h"
#include "core/files/file_write.h"
#include "core/files/kept_name.h"
#include "core/files/left_copies.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

namespace fs = std::filesystem;

const std::string old_bytes = "int old;\n";  // what the file held before the interrupted save
const std::string new_bytes = "int new;\n";  // what that save meant to write
const std::string half_bytes = "int nld;\n"; // what the file holds after it was stopped

// Plays a file system through the identity seam: one whose identity is a
// fixed value, or one that gave a removed file's inode number to a new file.
struct Seam {
    static inline std::optional<std::uint64_t> fs;
    static inline std::uint64_t real_ino = 0, shown_ino = 0;
    static inline bool no_birth = false;
    static InodeIdentity source(int fd)
    {
        InodeIdentity id = system_inode_identity(fd);
        if (fs) id.fs = *fs;
        if (no_birth) id.birth = 0;
        if (real_ino != 0 && id.ino == real_ino) id.ino = shown_ino;
        return id;
    }
    Seam() { set_inode_identity_source(&source); }
    ~Seam()
    {
        set_inode_identity_source(nullptr);
        fs.reset();
        real_ino = shown_ino = 0;
        no_birth = false;
    }
};

struct Scene {
    test::TempDir dir;     // 0777, without the sticky bit: anyone may rename or remove in it
    test::TempDir cache;   // the copy folder
    test::TempDir private_; // 0700, the victim's own
    std::string path = dir.file("a.c");
    std::string link = dir.file("a.link"); // a second name: saves of a.c go in place
    std::string secret = private_.file("secret.txt");
    std::string copy;
};

// The file half written, with the copy of its old bytes its save left, named
// as `kept` (the file's own identity, unless `name` changes it).
void set_up(Scene& s, bool in_cache, const std::function<void(KeptName&)>& name)
{
    ::chmod(s.dir.path().c_str(), 0777);
    test::write_file(s.secret, "secret\n");
    ::chmod(s.secret.c_str(), 0600);
    test::write_file(s.path, half_bytes);
    ASSERT_EQ(::link(s.path.c_str(), s.link.c_str()), 0);
    KeptName kept{KeptName::Kind::old, test::inode_identity_of(s.path), new_bytes.size(), content_hash(new_bytes)};
    if (name) name(kept);
    s.copy = (in_cache ? s.cache.path() : s.dir.path()) + "/" + format_kept_name("a.c", !in_cache, kept, "AbCdEf");
    test::write_file(s.copy, old_bytes);
    ::chmod(s.copy.c_str(), 0600);
}

// Another user, in the shared folder, puts something else under the copy's name.
void swap_copy_as_nobody(const std::string& copy, const std::function<void()>& plant)
{
    ASSERT_TRUE(test::as_nobody([&] {
        if (::unlink(copy.c_str()) != 0) return false;
        plant();
        return true;
    }));
}

// Removes the file and its link and makes a new one, which has the old
// one's inode number: ext4 hands it out again at once; elsewhere the seam plays it.
void reuse_inode(Scene& s, const std::string& bytes)
{
    const std::uint64_t ino = test::file_state(s.path).ino;
    fs::remove(s.path);
    fs::remove(s.link);
    test::write_file(s.path, bytes);
    if (test::file_state(s.path).ino != ino) {
        Seam::real_ino = test::file_state(s.path).ino;
        Seam::shown_ino = ino;
    }
}

// Putting a left copy back: judged when the question is asked, and written
// only over what the question was about, with the bytes then judged.
TEST(Recovery, WhatHappensWhileTheQuestionIsOpenCannotTurnItAgainstTheUser)
{
    const bool root = test::running_as_root();
    const struct {
        const char* what;
        bool two_users = false;
        bool in_cache = false;
        bool seam = false; // a file system with an identity of its own
        bool no_birth = false; // a file system that keeps neither birth time nor generation
        std::function<void(Scene&, KeptName&)> name = {};  // how the copy is named
        std::function<void(Scene&)> before_load = {};       // between the interruption and the load
        std::function<void(Scene&)> meanwhile = {};         // while the question is open
        bool offered = true;
        bool unmatched = false;
        std::optional<WriteError::Code> refused = {};       // else put back
        std::string file_after = old_bytes;
        bool copy_stays = false;
        std::function<bool(Scene&)> also = {};
    } rows[] = {
        {.what = "the file replaced by another while the question is open",
         .meanwhile = [](Scene& s) { test::write_file(s.dir.file("other"), "theirs\n"); fs::rename(s.dir.file("other"), s.path); },
         .refused = WriteError::Code::changed, .file_after = "theirs\n", .copy_stays = true,
         .also = [](Scene& s) { return test::read_file(s.link) == half_bytes && find_left_copies(s.path, {}).offered.empty(); }},
        {.what = "the file's mode changed while the question is open: asked again",
         .meanwhile = [](Scene& s) { ::chmod(s.path.c_str(), 0600); },
         .refused = WriteError::Code::changed, .file_after = half_bytes, .copy_stays = true,
         .also = [](Scene& s) { return find_left_copies(s.path, {}).offered.size() == 1; }},
        {.what = "the copy swapped for a symlink to a private file by another user", .two_users = true,
         .meanwhile = [](Scene& s) { swap_copy_as_nobody(s.copy, [&] { fs::create_symlink(s.secret, s.copy); }); },
         .also = [](Scene& s) { return fs::is_symlink(s.copy) && test::read_file(s.link) == old_bytes; }},
        {.what = "the copy swapped for planted bytes by another user", .two_users = true,
         .meanwhile = [](Scene& s) { swap_copy_as_nobody(s.copy, [&] { test::write_file(s.copy, "planted\n"); }); },
         .also = [](Scene& s) { return test::read_file(s.copy) == "planted\n"; }},
        {.what = "the file removed and another made with its inode number",
         .before_load = [](Scene& s) { reuse_inode(s, "brand new\n"); },
         .offered = false, .unmatched = true, .file_after = "brand new\n", .copy_stays = true},
        {.what = "no birth time kept: the same file, of the size the save leaves", .no_birth = true},
        {.what = "no birth time kept: a new file with the inode number and another size", .no_birth = true,
         .before_load = [](Scene& s) { reuse_inode(s, "brand new, longer\n"); },
         .offered = false, .unmatched = true, .file_after = "brand new, longer\n", .copy_stays = true},
        {.what = "a cache copy, its file system back on another device number", .in_cache = true, .seam = true,
         .name = [](Scene&, KeptName& k) { k.file.fs = *Seam::fs; }},
        {.what = "a cache copy named for another file system that had this device number", .in_cache = true, .seam = true,
         .name =
             [](Scene& s, KeptName& k) {
                 struct stat st {};
                 ::stat(s.path.c_str(), &st);
                 k.file.fs = st.st_dev;
             },
         .offered = false, .file_after = half_bytes, .copy_stays = true},
    };
    std::string not_run;
    for (const auto& row : rows) {
        if (row.two_users && !root) {
            not_run += std::string("\n  ") + row.what;
            continue;
        }
        Seam seam;
        if (row.seam) Seam::fs = 0x5eed5eed5eed5eedu;
        Seam::no_birth = row.no_birth;
        Scene s;
        set_up(s, row.in_cache, [&](KeptName& k) { if (row.name) row.name(s, k); });
        if (row.before_load) row.before_load(s);

        {
            // Held as the question holds it: the copies found stay open and locked.
            const LeftCopies found = find_left_copies(s.path, {s.cache.path()});
            EXPECT_EQ(found.offered.size(), row.offered ? 1u : 0u) << row.what;
            EXPECT_EQ(found.unmatched, row.unmatched ? std::vector<std::string>{s.copy} : std::vector<std::string>{})
                << row.what;
            if (row.offered && found.offered.size() == 1) {
                EXPECT_EQ(found.offered[0].path, s.copy) << row.what;
                if (row.meanwhile) row.meanwhile(s);
                const auto restored = restore_left_copy(s.path, found, found.offered[0], {s.cache.path()});
                if (row.refused) {
                    EXPECT_FALSE(restored.ok()) << row.what;
                    if (!restored.ok()) {
                        EXPECT_EQ(restored.error().code, *row.refused) << row.what;
                    }
                } else {
                    EXPECT_TRUE(restored.ok()) << row.what;
                    if (restored.ok()) {
                        EXPECT_FALSE(restored.value().elsewhere) << row.what;
                    }
                }
            }
        }
        EXPECT_EQ(test::read_file(s.path), row.file_after) << row.what;
        EXPECT_EQ(test::read_file(s.path).find("secret"), std::string::npos) << row.what;
        EXPECT_EQ(fs::exists(fs::symlink_status(s.copy)), row.copy_stays || row.two_users) << row.what;
        if (row.also) {
            EXPECT_TRUE(row.also(s)) << row.what;
        }
        for (const auto& [p, state] : test::tree_state(s.dir.path())) {
            if (p == s.copy) continue;
            EXPECT_EQ(p.find(".mirutona-"), std::string::npos) << row.what << ": " << p << " left behind";
        }
    }
    // The other rows have run; these need a second user, which only root can be.
    if (!not_run.empty()) GTEST_SKIP() << "not run, for want of root to act as another user:" << not_run;
}

// The last moment of a save: between the last look and the swap of a
// rename, and while a file is rewritten in place.
TEST(WriteTarget, AChangeAtTheLastMomentIsCaughtOrSaid)
{
    // The file is `sub/a.c` in a fresh folder; `in(sub)` names another entry beside it.
    struct Place {
        std::string top, sub, path;
        std::string in(const std::string& name) const { return sub + "/" + name; }
    };
    const struct {
        const char* what;
        bool linked; // a second name: the write goes in place
        WriteStep step;
        std::function<void(const Place&)> change;
        std::optional<WriteError::Code> refused; // else written
        std::optional<std::string> elsewhere;    // a name beside the file, or "" for none found
        std::string file_after;                  // at the path; "" for no file
        std::function<bool(const Place&)> also = {};
    } rows[] = {
        {"replaced between the last look and the swap", false, WriteStep::swapping,
         [](const Place& p) { test::write_file(p.in("other"), "theirs\n"); fs::rename(p.in("other"), p.path); },
         WriteError::Code::changed, std::nullopt, "theirs\n"},
        {"removed between the last look and the swap", false, WriteStep::swapping,
         [](const Place& p) { fs::remove(p.path); }, WriteError::Code::changed, std::nullopt, ""},
        {"its folder moved away and another put there between the last look and the swap", false, WriteStep::swapping,
         [](const Place& p) {
             fs::rename(p.sub, p.top + "/moved");
             fs::create_directory(p.sub);
             test::write_file(p.path, "theirs\n");
         },
         WriteError::Code::changed, std::nullopt, "theirs\n",
         [](const Place& p) { return test::read_file(p.top + "/moved/a.c") == old_bytes; }},
        {"moved while written in place", true, WriteStep::half_written,
         [](const Place& p) { fs::rename(p.path, p.in("a.moved")); }, std::nullopt, "a.moved", ""},
        {"its name removed while written in place, another name left", true, WriteStep::half_written,
         [](const Place& p) { fs::remove(p.path); }, std::nullopt, "a.link", ""},
        {"replaced while written in place", true, WriteStep::half_written,
         [](const Place& p) {
             fs::rename(p.path, p.in("a.moved"));
             test::write_file(p.path, "theirs\n");
         },
         std::nullopt, "a.moved", "theirs\n"},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const Place place{dir.path(), dir.file("sub"), dir.file("sub/a.c")};
        const std::string& path = place.path;
        fs::create_directory(place.sub);
        test::write_file(path, old_bytes);
        if (row.linked) {
            ASSERT_EQ(::link(path.c_str(), place.in("a.link").c_str()), 0);
        }
        auto target = WriteTarget::open(path, false);
        ASSERT_TRUE(target.ok()) << row.what;
        const auto written = target.value().write(new_bytes, {}, {[&](WriteStep step) {
                                                      if (step == row.step) row.change(place);
                                                      return 0;
                                                  }});
        if (row.refused) {
            EXPECT_FALSE(written.ok()) << row.what;
            if (!written.ok()) {
                EXPECT_EQ(written.error().code, *row.refused) << row.what;
            }
        } else if (!written.ok() || !written.value().elsewhere) {
            ADD_FAILURE() << row.what << ": the text is not where the path says, and the answer does not say so";
        } else {
            const std::string where = row.elsewhere->empty() ? "" : place.in(*row.elsewhere);
            EXPECT_EQ(*written.value().elsewhere, where) << row.what;
            if (!where.empty()) {
                EXPECT_EQ(test::read_file(where), new_bytes) << row.what;
            }
        }
        EXPECT_EQ(fs::exists(path) ? test::read_file(path) : "", row.file_after) << row.what;
        if (row.also) {
            EXPECT_TRUE(row.also(place)) << row.what;
        }
        for (const auto& [p, state] : test::tree_state(dir.path())) {
            EXPECT_EQ(p.find(".mirutona-"), std::string::npos) << row.what << ": " << p << " left behind";
        }
    }
}

// Runs `work` in a child killed at `step`.
void killed_at(WriteStep step, const std::function<void(const WriteFaults&)>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        work({[step](WriteStep at) {
            if (at == step) ::raise(SIGKILL);
            return 0;
        }});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Putting a copy back is a save, and a kill at any of its steps loses nothing
// either: a new load offers what is needed, and in the end the old bytes are back.
TEST(Recovery, APutBackKilledAtAnyStepLosesNothing)
{
    const std::string old_text(30 * 1024, 'o');
    const std::string new_text(50 * 1024, 'n');
    const WriteStep steps[] = {WriteStep::temp_written, WriteStep::swapping,    WriteStep::renamed,
                               WriteStep::copy_written, WriteStep::copy_kept,   WriteStep::space_reserved,
                               WriteStep::half_written, WriteStep::new_written};
    for (const bool linked : {false, true}) {
        for (const WriteStep step : steps) {
            const std::string what = std::string(linked ? "in place" : "by rename") + ", step "
                                     + std::to_string(static_cast<int>(step));
            test::TempDir dir;
            test::TempDir cache;
            const std::string path = dir.file("a.c");
            test::write_file(path, old_text);
            ASSERT_EQ(::link(path.c_str(), dir.file("a.link").c_str()), 0);
            // A save killed half-way leaves the file half written and a copy.
            killed_at(WriteStep::half_written, [&](const WriteFaults& faults) {
                auto target = WriteTarget::open(path, false);
                if (target) (void)target.value().write(new_text, {cache.path()}, faults);
            });
            if (!linked) fs::remove(dir.file("a.link")); // one name: the put-back renames
            killed_at(step, [&](const WriteFaults& faults) {
                const LeftCopies found = find_left_copies(path, {cache.path()});
                if (found.offered.size() == 1) (void)restore_left_copy(path, found, found.offered[0], {cache.path()}, faults);
            });
            for (int load = 0; load < 3 && test::read_file(path) != old_text; ++load) {
                const LeftCopies found = find_left_copies(path, {cache.path()});
                EXPECT_TRUE(found.unmatched.empty()) << what;
                const auto old_copy = std::find_if(found.offered.begin(), found.offered.end(),
                                                   [&](const LeftCopy& c) { return test::read_file(c.path) == old_text; });
                ASSERT_NE(old_copy, found.offered.end()) << what << ": the old bytes are not offered";
                EXPECT_TRUE(restore_left_copy(path, found, *old_copy, {cache.path()}).ok()) << what;
            }
            EXPECT_EQ(test::read_file(path), old_text) << what;
            const LeftCopies after = find_left_copies(path, {cache.path()});
            EXPECT_TRUE(after.offered.empty() && after.unmatched.empty()) << what;
            for (const std::string& d : {dir.path(), cache.path()}) {
                for (const auto& [p, state] : test::tree_state(d)) {
                    EXPECT_EQ(p.find(".mirutona-"), std::string::npos) << what << ": " << p << " left behind";
                }
            }
        }
    }
}

} // namespace
} // namespace mirutona
