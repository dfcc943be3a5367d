#include "file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mirutona {

namespace {

Failure<WriteError> error(WriteError::Code code, int err = 0) { return fail(WriteError{code, err, {}}); }

// Closes a descriptor at the end of its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool write_all_at(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Copies every byte of `from` to the start of `to`; returns how many, or -1.
off_t copy_all(int from, int to)
{
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    off_t offset = 0;
    while (true) {
        const ssize_t n = ::pread(from, buffer.get(), 1 << 20, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return offset;
        if (!write_all_at(to, std::string_view(buffer.get(), static_cast<std::size_t>(n)), offset)) return -1;
        offset += n;
    }
}

// A new file in the folder, created exclusively under a name no one uses.
int make_temp(int dir_fd, const std::string& base, bool hidden, mode_t mode, std::string& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        char suffix[sizeof random];
        for (std::size_t i = 0; i < sizeof random; ++i) suffix[i] = letters[random[i] % (sizeof letters - 1)];
        // A name may be as long as the folder allows; the base is cut to leave room.
        name.assign(hidden ? 1 : 0, '.');
        name.append(base, 0, 200).append(".mirutona-").append(suffix, sizeof suffix);
        const int fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The extended attributes of a file, by name; nothing on a file system without them.
bool read_xattrs(int fd, std::vector<std::pair<std::string, std::string>>& out)
{
    out.clear();
    std::string names;
    while (true) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        std::string value;
        while (true) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) return false;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE) return false;
        }
        out.emplace_back(name, std::move(value));
    }
    std::sort(out.begin(), out.end());
    return true;
}

// Gives `to` exactly the extended attributes of `from`.
bool copy_xattrs(int from, int to)
{
    std::vector<std::pair<std::string, std::string>> wanted;
    std::vector<std::pair<std::string, std::string>> have;
    if (!read_xattrs(from, wanted) || !read_xattrs(to, have)) return false;
    for (const auto& entry : have) {
        const std::string& name = entry.first;
        const bool keep = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == name; });
        if (!keep && ::fremovexattr(to, name.c_str()) != 0) return false;
    }
    for (const auto& [name, value] : wanted) {
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return read_xattrs(to, have) && have == wanted;
}

// The file's inode flags (immutable, no-dump, ...); 0 where there are none.
long inode_flags(int fd)
{
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

void sync_folder(int dir_fd) { ::fsync(dir_fd); } // fails harmlessly on a folder opened only by path

} // namespace

Result<WriteTarget, WriteError> WriteTarget::open(const std::string& path, bool may_create)
{
    WriteTarget t;
    const std::size_t slash = path.rfind('/');
    t.name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    t.dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (t.name_.empty() || t.name_ == "." || t.name_ == "..") return error(WriteError::Code::not_regular, EISDIR);

    t.dir_fd_ = ::open(t.dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (t.dir_fd_ < 0 && errno == EACCES) t.dir_fd_ = ::open(t.dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (t.dir_fd_ < 0) return error(WriteError::Code::cannot_open, errno);

    struct stat link {};
    if (::fstatat(t.dir_fd_, t.name_.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) t.is_link_ = S_ISLNK(link.st_mode);
    if (::fstatat(t.dir_fd_, t.name_.c_str(), &t.st_, 0) != 0) {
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
    t.fd_ = ::openat(t.dir_fd_, t.name_.c_str(), O_RDWR | flags);
    t.fd_writable_ = t.fd_ >= 0;
    // A file we may not write can still be replaced by rename if it is ours.
    if (t.fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        t.fd_ = ::openat(t.dir_fd_, t.name_.c_str(), O_RDONLY | flags);
    if (t.fd_ < 0) return error(WriteError::Code::cannot_open, errno);
    struct stat opened {};
    if (::fstat(t.fd_, &opened) != 0) return error(WriteError::Code::cannot_open, errno);
    if (!S_ISREG(opened.st_mode)) return error(WriteError::Code::not_regular);
    t.st_ = opened;
    return t;
}

WriteTarget::WriteTarget(WriteTarget&& other) noexcept
    : dir_(std::move(other.dir_))
    , name_(std::move(other.name_))
    , dir_fd_(other.dir_fd_)
    , fd_(other.fd_)
    , fd_writable_(other.fd_writable_)
    , is_link_(other.is_link_)
    , st_(other.st_)
{
    other.dir_fd_ = -1;
    other.fd_ = -1;
}

WriteTarget::~WriteTarget()
{
    if (fd_ >= 0) ::close(fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
}

Result<Written, WriteError> WriteTarget::write(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                               const WriteFaults& faults)
{
    if (!exists()) return create(bytes);
    Written done{};
    if (try_rename(bytes, done)) return done;
    return write_in_place(bytes, copy_dirs, faults);
}

Result<Written, WriteError> WriteTarget::create(std::string_view bytes)
{
    std::string temp;
    Fd fd(make_temp(dir_fd_, name_, true, 0666, temp)); // the usual mode of a new file, after umask
    if (fd.get() < 0) return error(WriteError::Code::cannot_write, errno);
    const auto give_up = [&] {
        const int err = errno;
        ::unlinkat(dir_fd_, temp.c_str(), 0);
        return error(WriteError::Code::cannot_write, err);
    };
    if (!write_all_at(fd.get(), bytes, 0) || ::fsync(fd.get()) != 0) return give_up();
    // Never over a file that appeared meanwhile.
    if (::renameat2(dir_fd_, temp.c_str(), dir_fd_, name_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return give_up();
        if (::linkat(dir_fd_, temp.c_str(), dir_fd_, name_.c_str(), 0) != 0) return give_up();
        ::unlinkat(dir_fd_, temp.c_str(), 0);
    }
    sync_folder(dir_fd_);
    struct stat st {};
    ::fstat(fd.get(), &st);
    return Written{WriteMethod::created, identity_of(st)};
}

bool WriteTarget::try_rename(std::string_view bytes, Written& done)
{
    // A renamed file would leave other names, or the symlink's target, with the old bytes.
    if (is_link_ || st_.st_nlink != 1) return false;
    std::string temp;
    Fd fd(make_temp(dir_fd_, name_, true, 0600, temp));
    if (fd.get() < 0) return false; // the folder takes no new file
    const auto give_up = [&] {
        ::unlinkat(dir_fd_, temp.c_str(), 0);
        return false;
    };
    // The bytes first: writing clears set-id bits. Then owner (which clears them
    // too), attributes, mode; and every property checked, not assumed.
    if (!write_all_at(fd.get(), bytes, 0)) return give_up();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return give_up();
    if ((st.st_uid != st_.st_uid || st.st_gid != st_.st_gid) && ::fchown(fd.get(), st_.st_uid, st_.st_gid) != 0)
        return give_up();
    if (!copy_xattrs(fd_, fd.get())) return give_up();
    if (::fchmod(fd.get(), st_.st_mode & 07777) != 0) return give_up();
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != st_.st_uid || st.st_gid != st_.st_gid
        || (st.st_mode & 07777) != (st_.st_mode & 07777) || inode_flags(fd.get()) != inode_flags(fd_))
        return give_up();
    if (::fsync(fd.get()) != 0) return give_up();
    // The name must still be the file that was checked.
    struct stat now {};
    if (::fstatat(dir_fd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st_.st_dev
        || now.st_ino != st_.st_ino)
        return give_up();
    if (::renameat(dir_fd_, temp.c_str(), dir_fd_, name_.c_str()) != 0) return give_up();
    sync_folder(dir_fd_);
    ::fstat(fd.get(), &st);
    done = {WriteMethod::renamed, identity_of(st)};
    return true;
}

Result<Written, WriteError> WriteTarget::write_in_place(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                                        const WriteFaults& faults)
{
    if (!fd_writable_) return error(WriteError::Code::cannot_write, EACCES);

    // A private copy of the old bytes, beside the file if its folder allows.
    std::string copy_name;
    std::string copy_dir = dir_;
    Fd copy_dir_fd;
    Fd copy(make_temp(dir_fd_, name_, true, 0600, copy_name));
    int err = errno;
    for (std::size_t i = 0; copy.get() < 0 && i < copy_dirs.size(); ++i) {
        copy_dir = copy_dirs[i];
        ::mkdir(copy_dir.c_str(), 0700);
        copy_dir_fd.reset(::open(copy_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (copy_dir_fd.get() >= 0) copy.reset(make_temp(copy_dir_fd.get(), name_, false, 0600, copy_name));
        err = errno;
    }
    if (copy.get() < 0) return error(WriteError::Code::cannot_write, err);
    const int copy_at = copy_dir_fd.get() >= 0 ? copy_dir_fd.get() : dir_fd_;
    const auto drop_copy = [&] { ::unlinkat(copy_at, copy_name.c_str(), 0); };

    const off_t old_size = copy_all(fd_, copy.get());
    if (old_size < 0 || ::fsync(copy.get()) != 0) {
        err = errno;
        drop_copy();
        return error(WriteError::Code::cannot_write, err);
    }

    // Space first, so that a full disk is usually met before a byte changes.
    const auto new_size = static_cast<off_t>(bytes.size());
    if (new_size > old_size) {
        const int rc = ::posix_fallocate(fd_, 0, new_size);
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            ::ftruncate(fd_, old_size);
            drop_copy();
            return error(WriteError::Code::cannot_write, rc);
        }
    }

    bool written = !faults.new_bytes && write_all_at(fd_, bytes, 0) && ::ftruncate(fd_, new_size) == 0;
    if (faults.new_bytes) errno = ENOSPC;
    if (written) written = ::fsync(fd_) == 0;
    if (!written) {
        err = errno;
        bool restored = !faults.restore && copy_all(copy.get(), fd_) == old_size;
        restored = restored && ::ftruncate(fd_, old_size) == 0 && ::fsync(fd_) == 0;
        if (!restored) return fail(WriteError{WriteError::Code::not_restored, err, copy_dir + "/" + copy_name});
        drop_copy();
        return error(WriteError::Code::cannot_write, err);
    }
    drop_copy();
    struct stat st {};
    ::fstat(fd_, &st);
    return Written{WriteMethod::in_place, identity_of(st)};
}

} // namespace mirutona
