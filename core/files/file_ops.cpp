// SPDX-License-Identifier: MIT
#include "core/files/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/files/content_hash.h"

namespace mirutona::file_ops {

namespace {

constexpr std::size_t buffer_size = 1 << 20;

// Reads up to n bytes at offset; returns how many (0 at the end) or -1.
ssize_t read_at(int fd, char* buffer, std::size_t n, off_t offset)
{
    while (true) {
        const ssize_t got = ::pread(fd, buffer, n, offset);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Fills `buffer` as far as the file allows; returns how many bytes or -1.
ssize_t read_full_at(int fd, char* buffer, std::size_t n, off_t offset)
{
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = read_at(fd, buffer + have, n - have, offset + static_cast<off_t>(have));
        if (got < 0) return -1;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(have);
}

} // namespace

bool write_all_at(int fd, std::string_view bytes, off_t offset, std::size_t* written)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written) *written += static_cast<std::size_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

off_t copy_all(int from, int to)
{
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    off_t offset = 0;
    while (true) {
        const ssize_t n = read_at(from, buffer.get(), buffer_size, offset);
        if (n < 0) return -1;
        if (n == 0) return offset;
        if (!write_all_at(to, std::string_view(buffer.get(), static_cast<std::size_t>(n)), offset)) return -1;
        offset += n;
    }
}

bool read_all(int fd, std::string& out)
{
    out.clear();
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    while (true) {
        const ssize_t n = read_at(fd, buffer.get(), buffer_size, static_cast<off_t>(out.size()));
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer.get(), static_cast<std::size_t>(n));
    }
}

bool same_bytes(int a, int b)
{
    const std::unique_ptr<char[]> x(new char[buffer_size]);
    const std::unique_ptr<char[]> y(new char[buffer_size]);
    off_t offset = 0;
    while (true) {
        const ssize_t n = read_full_at(a, x.get(), buffer_size, offset);
        const ssize_t m = read_full_at(b, y.get(), buffer_size, offset);
        if (n < 0 || m < 0 || n != m) return false;
        if (n == 0) return true;
        if (!std::equal(x.get(), x.get() + n, y.get())) return false;
        offset += n;
    }
}

std::optional<std::uint64_t> hash_of(int fd)
{
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    ContentHash hash;
    off_t offset = 0;
    while (true) {
        const ssize_t n = read_at(fd, buffer.get(), buffer_size, offset);
        if (n < 0) return std::nullopt;
        if (n == 0) return hash.value();
        hash.add(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
        offset += n;
    }
}

bool read_xattrs(int fd, Xattrs& out)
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

bool copy_xattrs(int from, int to)
{
    Xattrs wanted;
    Xattrs have;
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

long inode_flags(int fd)
{
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

int make_kept_file(int dir_fd, std::string_view file_name, bool hidden, const KeptName& kept, mode_t mode,
                   std::string& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        char unique[sizeof random];
        for (std::size_t i = 0; i < sizeof random; ++i) unique[i] = letters[random[i] % (sizeof letters - 1)];
        name = format_kept_name(file_name, hidden, kept, std::string_view(unique, sizeof unique));
        const int fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool unlink_if_same(int dir_fd, const std::string& name, int fd)
{
    struct stat named {};
    struct stat open {};
    if (::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(fd, &open) != 0) return false;
    if (named.st_dev != open.st_dev || named.st_ino != open.st_ino) return false;
    return ::unlinkat(dir_fd, name.c_str(), 0) == 0;
}

bool sync_folder(int dir_fd, int fallback_fd)
{
    if (::fsync(dir_fd) == 0) return true;
    if (errno != EBADF || fallback_fd < 0) return false;
    return ::syncfs(fallback_fd) == 0;
}

} // namespace mirutona::file_ops
