// SPDX-License-Identifier: MIT
// The rename route of a write, and the making of a file that was not there.
#include "core/files/file_write.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "core/files/content_hash.h"
#include "core/files/file_ops.h"
#include "core/files/kept_name.h"
#include "core/files/write_steps.h"

namespace mirutona {

using namespace file_ops;
using namespace write_steps;

Result<Written, WriteError> WriteTarget::create(std::string_view bytes)
{
    const int dir = dir_fd_.get();
    std::string temp;
    // The usual mode of a new file, after umask.
    UniqueFd fd(make_kept_file(dir, name_, true, KeptName{}, 0666, temp));
    if (!fd.valid()) return error(WriteError::Code::cannot_write, errno);
    mark_in_use(fd.get());
    const auto give_up = [&](WriteError::Code code) {
        const int err = errno;
        unlink_if_same(dir, temp, fd.get());
        return error(code, err);
    };
    if (!write_all_at(fd.get(), bytes, 0) || ::fsync(fd.get()) != 0) return give_up(WriteError::Code::cannot_write);
    // Never over a file that appeared meanwhile.
    if (::renameat2(dir, temp.c_str(), dir, name_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return give_up(WriteError::Code::changed);
        if (errno != EINVAL && errno != ENOSYS) return give_up(WriteError::Code::cannot_write);
        if (::linkat(dir, temp.c_str(), dir, name_.c_str(), 0) != 0)
            return give_up(errno == EEXIST ? WriteError::Code::changed : WriteError::Code::cannot_write);
        ::unlinkat(dir, temp.c_str(), 0);
    }
    sync_folder(dir, fd.get());
    struct stat st {};
    ::fstat(fd.get(), &st);
    return Written{WriteMethod::created, identity_of(st), {}, std::nullopt};
}

WriteTarget::Renamed WriteTarget::try_rename(std::string_view bytes, const WriteFaults& faults, Written& done,
                                             std::string& stranded)
{
    // A renamed file would leave other names, or the symlink's target, with the
    // old bytes; and a rename that cannot be synced may be lost.
    if (is_link_ || st_.st_nlink != 1 || !dir_syncable_) return Renamed::declined;
    const int dir = dir_fd_.get();
    std::string temp;
    const KeptName kept{KeptName::Kind::fresh, inode_identity(fd_.get()), bytes.size(), content_hash(bytes)};
    UniqueFd fd(make_kept_file(dir, name_, true, kept, 0600, temp));
    if (!fd.valid()) return Renamed::declined; // the folder takes no new file
    mark_in_use(fd.get());
    const auto give_up = [&](Renamed why) {
        unlink_if_same(dir, temp, fd.get());
        return why;
    };
    // The bytes first: writing clears set-id bits. Then owner (which clears them
    // too), attributes, mode; and every property checked, not assumed.
    if (!write_all_at(fd.get(), bytes, 0)) return give_up(Renamed::declined);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return give_up(Renamed::declined);
    if ((st.st_uid != st_.st_uid || st.st_gid != st_.st_gid) && ::fchown(fd.get(), st_.st_uid, st_.st_gid) != 0)
        return give_up(Renamed::declined);
    if (!copy_xattrs(fd_.get(), fd.get())) return give_up(Renamed::declined);
    if (::fchmod(fd.get(), st_.st_mode & 07777) != 0) return give_up(Renamed::declined);
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != st_.st_uid || st.st_gid != st_.st_gid
        || (st.st_mode & 07777) != (st_.st_mode & 07777) || inode_flags(fd.get()) != inode_flags(fd_.get()))
        return give_up(Renamed::declined);
    if (::fsync(fd.get()) != 0 || fault(WriteStep::temp_written, faults) != 0) return give_up(Renamed::declined);
    // Decided on what the file was: if that changed, decide again.
    if (!unchanged_since_open()) return give_up(Renamed::changed);
    fault(WriteStep::swapping, faults);
    if (::renameat2(dir, temp.c_str(), dir, name_.c_str(), RENAME_EXCHANGE) == 0) {
        // What came out under the temporary name must be the file decided on,
        // as it was, in the folder the path leads to: else it goes back where
        // it was, and the decision is made again.
        struct stat out {};
        struct stat now {};
        struct stat folder {};
        const bool as_decided = ::fstatat(dir, temp.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && out.st_dev == st_.st_dev
                                && out.st_ino == st_.st_ino && ::fstat(fd_.get(), &now) == 0 && same_bytes_state(now, st_)
                                && ::stat(dir_.c_str(), &folder) == 0 && folder.st_dev == dir_st_.st_dev
                                && folder.st_ino == dir_st_.st_ino;
        if (!as_decided) {
            if (::renameat2(dir, temp.c_str(), dir, name_.c_str(), RENAME_EXCHANGE) != 0) {
                // Ours took the name and cannot give it back: the file that was
                // there stays whole under the temporary name, and says so.
                sync_folder(dir);
                stranded = (dir_ == "/" ? "" : dir_) + "/" + temp;
                return Renamed::stranded;
            }
            sync_folder(dir);
            return give_up(Renamed::changed);
        }
        unlink_if_same(dir, temp, fd_.get());
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // No exchange on this file system: the look just made is the last.
        if (::renameat(dir, temp.c_str(), dir, name_.c_str()) != 0) return give_up(Renamed::declined);
    } else {
        return give_up(errno == ENOENT ? Renamed::changed : Renamed::declined);
    }
    fault(WriteStep::renamed, faults);
    sync_folder(dir);
    ::fstat(fd.get(), &st);
    done = {WriteMethod::renamed, identity_of(st), {}, std::nullopt};
    return Renamed::done;
}

} // namespace mirutona
