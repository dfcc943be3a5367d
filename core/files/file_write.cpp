// SPDX-License-Identifier: MIT
#include "core/files/file_write.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/files/write_steps.h"

namespace mirutona {

using namespace write_steps;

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
    if (!exists()) {
        struct stat now {};
        if (::stat(dir_.c_str(), &now) != 0 || now.st_dev != dir_st_.st_dev || now.st_ino != dir_st_.st_ino) return false;
        return ::fstatat(dir_fd_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    }
    struct stat now {};
    return ::fstat(fd_.get(), &now) == 0 && same_state(now, st_) && path_leads_here();
}

bool WriteTarget::path_leads_here() const
{
    // The folder's path still leads to the folder the name is looked up in.
    struct stat now {};
    if (::stat(dir_.c_str(), &now) != 0 || now.st_dev != dir_st_.st_dev || now.st_ino != dir_st_.st_ino) return false;
    struct stat named {};
    const int dir = dir_fd_.get();
    if (::fstatat(dir, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(named.st_mode) != is_link_) return false;
    if (is_link_ && ::fstatat(dir, name_.c_str(), &named, 0) != 0) return false;
    return named.st_dev == st_.st_dev && named.st_ino == st_.st_ino;
}

std::optional<std::string> WriteTarget::where_now() const
{
    if (path_leads_here()) return std::nullopt;
    struct stat now {};
    if (::fstat(fd_.get(), &now) != 0 || now.st_nlink == 0) return std::string();
    // The system knows the name it last reached the file by, unless that name went.
    const std::string link = "/proc/self/fd/" + std::to_string(fd_.get());
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n > 0 && static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        constexpr std::string_view gone = " (deleted)";
        if (target.size() < gone.size() || target.compare(target.size() - gone.size(), gone.size(), gone) != 0) return target;
    }
    // Else another of its names, if one is in its folder.
    std::string found;
    if (DIR* listing = ::fdopendir(::openat(dir_fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        while (const dirent* entry = ::readdir(listing)) {
            struct stat named {};
            if (::fstatat(dir_fd_.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == now.st_dev
                && named.st_ino == now.st_ino) {
                found = (dir_ == "/" ? "" : dir_) + "/" + entry->d_name;
                break;
            }
        }
        ::closedir(listing);
    }
    return found;
}

bool WriteTarget::is(const struct stat& st) const
{
    struct stat now {};
    return exists() && ::fstat(fd_.get(), &now) == 0 && same_state(now, st) && same_state(st_, st);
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
    std::string stranded;
    switch (try_rename(bytes, faults, done, stranded)) {
    case Renamed::done:
        return done;
    case Renamed::changed:
        return error(WriteError::Code::changed);
    case Renamed::stranded:
        return fail(WriteError{WriteError::Code::not_restored, EBUSY, stranded, {}});
    case Renamed::declined:
        break;
    }
    return write_in_place(bytes, copy_dirs, faults);
}

} // namespace mirutona
