// SPDX-License-Identifier: MIT
#include "core/files/file_write.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/files/content_hash.h"
#include "core/files/file_ops.h"
#include "core/files/kept_name.h"

namespace mirutona {

using namespace file_ops;

namespace {

Failure<WriteError> error(WriteError::Code code, int err = 0) { return fail(WriteError{code, err, {}, {}}); }

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Everything that decides how a file may be written, and whether it changed:
// a change of owner, mode, links or attributes moves its ctime.
bool same_state(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid
           && a.st_gid == b.st_gid && a.st_nlink == b.st_nlink && a.st_size == b.st_size
           && same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

// Marks a file of ours as in use, so that no one takes it for what a crash left.
void mark_in_use(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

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
        ::unlinkat(dir, name.c_str(), 0);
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

Result<WriteTarget, WriteError> WriteTarget::open(const std::string& path, bool may_create)
{
    WriteTarget t;
    const std::size_t slash = path.rfind('/');
    t.name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    t.dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (t.name_.empty() || t.name_ == "." || t.name_ == "..") return error(WriteError::Code::not_regular, EISDIR);

    // A folder we may write and search but not read can only be opened by path,
    // and such a descriptor cannot sync the folder's entries.
    t.dir_fd_.reset(::open(t.dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    t.dir_syncable_ = t.dir_fd_.valid();
    if (!t.dir_fd_.valid() && errno == EACCES) t.dir_fd_.reset(::open(t.dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!t.dir_fd_.valid() || ::fstat(t.dir_fd_.get(), &t.dir_st_) != 0) return error(WriteError::Code::cannot_open, errno);
    const int dir = t.dir_fd_.get();

    struct stat link {};
    if (::fstatat(dir, t.name_.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) t.is_link_ = S_ISLNK(link.st_mode);
    if (::fstatat(dir, t.name_.c_str(), &t.st_, 0) != 0) {
        if (errno == ENOENT && !t.is_link_) {
            if (may_create) return t;
            return error(WriteError::Code::cannot_open, ENOENT);
        }
        // A dangling symlink would create a file wherever it points; a loop leads nowhere.
        if (errno == ENOENT || errno == ELOOP) return error(WriteError::Code::not_regular, errno);
        return error(WriteError::Code::cannot_open, errno);
    }
    // Looked at before opening: opening a FIFO or a device can block or act on it.
    if (!S_ISREG(t.st_.st_mode)) return error(WriteError::Code::not_regular);

    constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    t.fd_.reset(::openat(dir, t.name_.c_str(), O_RDWR | flags));
    t.fd_writable_ = t.fd_.valid();
    if (!t.fd_.valid()) {
        const int err = errno;
        // A running program's file can still be replaced by a rename.
        if (err == ETXTBSY) t.fd_.reset(::openat(dir, t.name_.c_str(), O_RDONLY | flags));
        else if (err == EPERM || err == EROFS) return error(WriteError::Code::not_writable, err);
        else if (err == EACCES && ::faccessat(dir, t.name_.c_str(), W_OK, AT_EACCESS) != 0)
            return error(WriteError::Code::not_writable, err);
        if (!t.fd_.valid()) return error(WriteError::Code::cannot_open, err);
    }
    struct stat opened {};
    if (::fstat(t.fd_.get(), &opened) != 0) return error(WriteError::Code::cannot_open, errno);
    if (!S_ISREG(opened.st_mode)) return error(WriteError::Code::not_regular);
    t.st_ = opened;
    return t;
}

bool WriteTarget::unchanged_since_open() const
{
    // The folder's path still leads to the folder the name is looked up in.
    struct stat now {};
    if (::stat(dir_.c_str(), &now) != 0 || now.st_dev != dir_st_.st_dev || now.st_ino != dir_st_.st_ino) return false;
    struct stat named {};
    const int dir = dir_fd_.get();
    if (!exists()) return ::fstatat(dir, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (::fstat(fd_.get(), &now) != 0 || !same_state(now, st_)) return false;
    if (::fstatat(dir, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(named.st_mode) != is_link_) return false;
    if (is_link_ && ::fstatat(dir, name_.c_str(), &named, 0) != 0) return false;
    return named.st_dev == st_.st_dev && named.st_ino == st_.st_ino;
}

int WriteTarget::fault(WriteStep step, const WriteFaults& faults) const
{
    const int err = faults.at ? faults.at(step) : 0;
    if (err != 0) errno = err;
    return err;
}

Result<Written, WriteError> WriteTarget::write(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                               const WriteFaults& faults)
{
    if (!unchanged_since_open()) return error(WriteError::Code::changed);
    if (!exists()) return create(bytes);
    Written done{};
    switch (try_rename(bytes, faults, done)) {
    case Renamed::done:
        return done;
    case Renamed::changed:
        return error(WriteError::Code::changed);
    case Renamed::declined:
        break;
    }
    return write_in_place(bytes, copy_dirs, faults);
}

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
        ::unlinkat(dir, temp.c_str(), 0);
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
    return Written{WriteMethod::created, identity_of(st), {}};
}

WriteTarget::Renamed WriteTarget::try_rename(std::string_view bytes, const WriteFaults& faults, Written& done)
{
    // A renamed file would leave other names, or the symlink's target, with the
    // old bytes; and a rename that cannot be synced may be lost.
    if (is_link_ || st_.st_nlink != 1 || !dir_syncable_) return Renamed::declined;
    const int dir = dir_fd_.get();
    std::string temp;
    UniqueFd fd(make_kept_file(dir, name_, true, KeptName{KeptName::Kind::fresh, st_.st_dev, st_.st_ino, 0}, 0600, temp));
    if (!fd.valid()) return Renamed::declined; // the folder takes no new file
    mark_in_use(fd.get());
    const auto give_up = [&](Renamed why) {
        ::unlinkat(dir, temp.c_str(), 0);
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
    if (::renameat(dir, temp.c_str(), dir, name_.c_str()) != 0) return give_up(Renamed::declined);
    fault(WriteStep::renamed, faults);
    sync_folder(dir);
    ::fstat(fd.get(), &st);
    done = {WriteMethod::renamed, identity_of(st), {}};
    return Renamed::done;
}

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
    KeptName kept{KeptName::Kind::part, st_.st_dev, st_.st_ino, content_hash(bytes)};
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
            ::unlinkat(copy.dir, copy.name.c_str(), 0);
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
    return Written{WriteMethod::in_place, identity_of(now), std::move(not_kept)};
}

} // namespace mirutona
