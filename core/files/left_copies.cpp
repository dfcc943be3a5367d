// SPDX-License-Identifier: MIT
#include "core/files/left_copies.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/files/file_ops.h"
#include "core/files/write_steps.h"

namespace mirutona {

namespace {

struct Split {
    std::string dir;
    std::string name;
};

Split split(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file whose leftovers are looked for, open for reading.
struct Owner {
    UniqueFd fd;
    struct stat st {};
    InodeIdentity id;
};

// Whether a file found under a kept name is one this process may take for
// its own: a regular file of one link, owned by this user or by the file's
// owner, that no one else may write. Anything else was not left by a write of
// ours, or has been touched since, and is neither read nor removed.
bool ours(const struct stat& st, const Owner& owner)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_uid == ::geteuid() || st.st_uid == owner.st.st_uid)
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// What an interrupted in-place write leaves when the file system keeps no
// birth time to prove it the same file: the old size, or the longer of old and new.
bool plausible_size(const struct stat& file, const struct stat& copy, const KeptName& kept)
{
    const auto size = static_cast<std::uint64_t>(file.st_size);
    const auto old_size = static_cast<std::uint64_t>(copy.st_size);
    return size == old_size || size == std::max(old_size, kept.size);
}

// Judges every kept file for `owner` in one folder; `beside` is the file's own folder.
void judge_folder(const std::string& dir_path, const std::string& file_name, bool beside, const Owner& owner,
                  LeftCopies& out)
{
    UniqueFd dir(::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    DIR* listing = ::fdopendir(::dup(dir.get()));
    if (!listing) return;
    const std::string prefix = kept_name_prefix(file_name, beside);
    std::vector<std::pair<std::string, UniqueFd>> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto kept = parse_kept_name(name);
        if (!kept) continue;
        // Looked at before opening, which a FIFO or a device could act on;
        // then opened never through a symlink, and judged on what was opened.
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !ours(st, owner)) continue;
        UniqueFd fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !ours(st, owner)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // a write under way holds it

        const bool same_file = kept->file.ino == owner.id.ino && kept->file.birth == owner.id.birth
                               && (beside || kept->file.fs == owner.id.fs);
        if (kept->kind != KeptName::Kind::old) {
            // New bytes that never took the name (or a file's that was never
            // made), a copy never finished, or the old file a finished swap left.
            const bool never_made = kept->file == InodeIdentity{} && beside;
            if (same_file || never_made || inode_identity(fd.get()) == kept->file) stale.emplace_back(name, std::move(fd));
            continue;
        }
        const bool proven = same_file && (owner.id.birth != 0 || plausible_size(owner.st, st, *kept));
        if (!proven) {
            // Beside the file and holding just what the file holds: a copy put
            // back by a rename that was stopped before it could remove the copy.
            if (beside && file_ops::same_bytes(fd.get(), owner.fd.get())) stale.emplace_back(name, std::move(fd));
            else if (beside || kept->file.fs == owner.id.fs) out.unmatched.push_back(dir_path + "/" + name);
            continue;
        }
        const bool finished = static_cast<std::uint64_t>(owner.st.st_size) == kept->size
                              && file_ops::hash_of(owner.fd.get()) == kept->hash;
        if (finished || file_ops::same_bytes(fd.get(), owner.fd.get())) {
            stale.emplace_back(name, std::move(fd));
            continue;
        }
        LeftCopy copy{dir_path + "/" + name, UniqueFd(::dup(dir.get())), name, std::move(fd), st, *kept};
        out.offered.push_back(std::move(copy));
    }
    ::closedir(listing);
    for (const auto& [name, fd] : stale) file_ops::unlink_if_same(dir.get(), name, fd.get());
    if (!stale.empty()) file_ops::sync_folder(dir.get());
}

} // namespace

LeftCopies find_left_copies(const std::string& path, const std::vector<std::string>& copy_dirs)
{
    LeftCopies found;
    Owner owner;
    owner.fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!owner.fd.valid() || ::fstat(owner.fd.get(), &owner.st) != 0 || !S_ISREG(owner.st.st_mode)) return found;
    owner.id = inode_identity(owner.fd.get());
    found.file = owner.st;
    found.file_found = true;
    // Copies are named after the name written: the path's own, or, through a
    // symlink, the name of the file it leads to.
    std::vector<Split> names{split(path)};
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) {
        Split real = split(resolved);
        if (real.name != names[0].name || real.dir != names[0].dir) names.push_back(std::move(real));
    }
    for (const Split& at : names) {
        judge_folder(at.dir, at.name, true, owner, found);
        for (const std::string& dir : copy_dirs) judge_folder(dir, at.name, false, owner, found);
    }
    // One folder may be reached by two paths: each copy once.
    auto& offered = found.offered;
    std::sort(offered.begin(), offered.end(), [](const LeftCopy& a, const LeftCopy& b) { return a.path < b.path; });
    for (std::size_t i = 0; i < offered.size(); ++i) {
        for (std::size_t j = i + 1; j < offered.size();) {
            if (offered[j].st.st_dev == offered[i].st.st_dev && offered[j].st.st_ino == offered[i].st.st_ino)
                offered.erase(offered.begin() + static_cast<std::ptrdiff_t>(j));
            else ++j;
        }
    }
    std::sort(found.unmatched.begin(), found.unmatched.end());
    found.unmatched.erase(std::unique(found.unmatched.begin(), found.unmatched.end()), found.unmatched.end());
    return found;
}

Result<Written, WriteError> restore_left_copy(const std::string& path, const LeftCopies& found, const LeftCopy& copy,
                                              const std::vector<std::string>& copy_dirs, const WriteFaults& faults)
{
    const auto error = [](WriteError::Code code, int err = 0) { return fail(WriteError{code, err, {}, {}}); };
    // The copy as it was judged, read from where it was judged. Its name may
    // have gone meanwhile (its folder may be anyone's): its bytes have not.
    struct stat now {};
    if (!found.file_found || ::fstat(copy.fd.get(), &now) != 0 || now.st_dev != copy.st.st_dev
        || now.st_ino != copy.st.st_ino || now.st_uid != copy.st.st_uid || now.st_mode != copy.st.st_mode
        || now.st_size != copy.st.st_size || !write_steps::same_time(now.st_mtim, copy.st.st_mtim))
        return error(WriteError::Code::changed);
    std::string bytes;
    if (!file_ops::read_all(copy.fd.get(), bytes)) return error(WriteError::Code::cannot_write, errno);
    if (static_cast<off_t>(bytes.size()) != copy.st.st_size) return error(WriteError::Code::changed);

    // Written only over the file the question was about, as it was then.
    auto target = WriteTarget::open(path, false);
    if (!target) {
        if (target.error().code == WriteError::Code::cannot_open && target.error().sys_errno == ENOENT)
            return error(WriteError::Code::changed);
        return fail(target.error());
    }
    if (!target.value().is(found.file)) return error(WriteError::Code::changed);
    auto written = target.value().write(bytes, copy_dirs, faults);
    // Where the bytes did not reach the file the question named, the copy stays.
    if (written && !written.value().elsewhere) {
        if (file_ops::unlink_if_same(copy.dir.get(), copy.name, copy.fd.get())) file_ops::sync_folder(copy.dir.get());
    }
    return written;
}

} // namespace mirutona
