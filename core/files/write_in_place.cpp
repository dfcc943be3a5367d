// SPDX-License-Identifier: MIT
// The in-place route of a write: a whole copy of the old bytes first, then
// the file itself rewritten, and the old bytes put back if that fails.
#include "core/files/file_write.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/files/content_hash.h"
#include "core/files/file_ops.h"
#include "core/files/kept_name.h"
#include "core/files/write_steps.h"

namespace mirutona {

using namespace file_ops;
using namespace write_steps;

namespace {

// A whole, synced copy of a file's old bytes under its kept name.
struct OldCopy {
    UniqueFd own_dir; // the folder, when it is not the file's own
    int dir = -1;
    std::string dir_path;
    std::string name;
    UniqueFd fd;
    off_t size = 0;

    std::string path() const { return dir_path + "/" + name; }
    void drop()
    {
        unlink_if_same(dir, name, fd.get());
        sync_folder(dir);
    }
};

// Writing clears set-id bits and some attributes (security.capability):
// puts back what the file had, adds to `lost` what could not be, and says
// whether anything needed putting back.
bool put_back(int fd, mode_t mode, const Xattrs& attributes, std::vector<std::string>& lost)
{
    bool changed = false;
    Xattrs now;
    if (!attributes.empty() && read_xattrs(fd, now) && now != attributes) {
        changed = true;
        for (const auto& [name, value] : attributes) {
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
        }
        read_xattrs(fd, now);
        for (const auto& attribute : attributes) {
            if (std::find(now.begin(), now.end(), attribute) == now.end()) lost.push_back(attribute.first);
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != (mode & 07777)) {
        changed = true;
        ::fchmod(fd, mode & 07777);
        ::fstat(fd, &st);
        if ((mode & S_ISUID) && !(st.st_mode & S_ISUID)) lost.emplace_back("set-user-id");
        if ((mode & S_ISGID) && !(st.st_mode & S_ISGID)) lost.emplace_back("set-group-id");
        if ((st.st_mode & 01777) != (mode & 01777)) lost.emplace_back("mode");
    }
    return changed;
}

} // namespace

Result<Written, WriteError> WriteTarget::write_in_place(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                                        const WriteFaults& faults)
{
    if (!fd_writable_) return error(WriteError::Code::cannot_write, ETXTBSY);
    const int file = fd_.get();
    Xattrs attributes;
    if (!read_xattrs(file, attributes)) attributes.clear();

    // A whole copy of the old bytes, synced, before a byte of the file changes:
    // beside the file if its folder can be synced, else in the first of
    // `copy_dirs` that takes it. Its name says whose it is and what the file
    // will hold once written, so that a copy left by a crash can be judged.
    KeptName kept{KeptName::Kind::part, inode_identity(file), bytes.size(), content_hash(bytes)};
    OldCopy copy;
    int err = EACCES;
    for (std::size_t place = dir_syncable_ ? 0 : 1; place <= copy_dirs.size() && !copy.fd.valid(); ++place) {
        const bool beside = place == 0;
        copy.own_dir.reset();
        if (beside) {
            copy.dir = dir_fd_.get();
            copy.dir_path = dir_;
        } else {
            copy.dir_path = copy_dirs[place - 1];
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(copy.dir_path).parent_path(), ignored);
            ::mkdir(copy.dir_path.c_str(), 0700);
            copy.own_dir.reset(::open(copy.dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            copy.dir = copy.own_dir.get();
            if (copy.dir < 0) {
                err = errno;
                continue;
            }
        }
        kept.kind = KeptName::Kind::part;
        UniqueFd fd(make_kept_file(copy.dir, name_, beside, kept, 0600, copy.name));
        if (!fd.valid()) {
            err = errno;
            continue;
        }
        mark_in_use(fd.get());
        copy.size = copy_all(file, fd.get());
        bool made = copy.size >= 0 && ::fsync(fd.get()) == 0 && fault(WriteStep::copy_written, faults) == 0;
        if (made) {
            kept.kind = KeptName::Kind::old;
            const std::string unique = copy.name.substr(copy.name.rfind('-') + 1);
            const std::string name = format_kept_name(name_, beside, kept, unique);
            made = ::renameat(copy.dir, copy.name.c_str(), copy.dir, name.c_str()) == 0;
            if (made) copy.name = name;
            made = made && sync_folder(copy.dir);
        }
        if (!made) {
            err = errno;
            unlink_if_same(copy.dir, copy.name, fd.get());
            continue;
        }
        copy.fd = std::move(fd);
    }
    if (!copy.fd.valid()) return error(WriteError::Code::cannot_write, err);
    fault(WriteStep::copy_kept, faults);
    if (!unchanged_since_open()) {
        copy.drop();
        return error(WriteError::Code::changed);
    }

    const off_t old_size = copy.size;
    const auto new_size = static_cast<off_t>(bytes.size());
    bool ok = true;
    err = 0;
    // Room first, so that a full disk is usually met before a byte changes.
    if (new_size > old_size) {
        int rc = ::posix_fallocate(file, 0, new_size);
        if (rc == EOPNOTSUPP || rc == EINVAL) rc = 0;
        if (rc == 0) rc = fault(WriteStep::space_reserved, faults);
        if (rc != 0) {
            ok = false;
            err = rc;
        }
    }
    std::size_t written = 0;
    if (ok) {
        const std::size_t half = bytes.size() / 2;
        ok = write_all_at(file, bytes.substr(0, half), 0, &written) && fault(WriteStep::half_written, faults) == 0
             && write_all_at(file, bytes.substr(half), static_cast<off_t>(half), &written)
             && ::ftruncate(file, new_size) == 0 && ::fsync(file) == 0 && fault(WriteStep::new_written, faults) == 0;
        if (!ok) err = errno;
    }
    struct stat now {};
    if (!ok) {
        // Nothing to put back if not a byte changed (an immutable flag, a full disk met at once).
        if (written == 0 && ::fstat(file, &now) == 0 && now.st_size == old_size) {
            copy.drop();
            return error(WriteError::Code::cannot_write, err);
        }
        const bool restored = fault(WriteStep::restoring, faults) == 0 && copy_all(copy.fd.get(), file) == old_size
                              && ::ftruncate(file, old_size) == 0 && ::fsync(file) == 0
                              && same_bytes(copy.fd.get(), file);
        if (!restored) return fail(WriteError{WriteError::Code::not_restored, err, copy.path(), {}});
        std::vector<std::string> lost;
        put_back(file, st_.st_mode, attributes, lost);
        // The old times too, so that the file looks as untouched as it is.
        const struct timespec times[2] = {st_.st_atim, st_.st_mtim};
        ::futimens(file, times);
        ::fsync(file);
        copy.drop();
        ::fstat(file, &now);
        return fail(WriteError{WriteError::Code::restored, err, {}, identity_of(now)});
    }
    std::vector<std::string> not_kept;
    if (put_back(file, st_.st_mode, attributes, not_kept)) ::fsync(file);
    copy.drop();
    ::fstat(file, &now);
    // Moved or removed while it was written: the text is not where the path says.
    return Written{WriteMethod::in_place, identity_of(now), std::move(not_kept), where_now()};
}

} // namespace mirutona
