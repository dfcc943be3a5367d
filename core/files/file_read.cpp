// SPDX-License-Identifier: MIT
#include "core/files/file_read.h"

#include "core/big_buffer.h"
#include "core/files/long_path.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirutona {

namespace {

Failure<ReadError> error(ReadError::Code code, int err = 0) { return fail(ReadError{code, err}); }

} // namespace

Result<RegularFile, ReadError> RegularFile::open(const std::string& path, bool listed_regular)
{
    // Paths longer than the system takes at once are reached folder by folder.
    PathAt at;
    if (!reach(path, at)) return error(ReadError::Code::cannot_open, errno);

    // Look before opening: opening a FIFO blocks and opening a device can act on it.
    struct stat st {};
    if (!listed_regular) {
        if (::fstatat(at.folder, at.name.c_str(), &st, 0) != 0) return error(ReadError::Code::cannot_open, errno);
        if (!S_ISREG(st.st_mode)) return error(ReadError::Code::not_regular, S_ISDIR(st.st_mode) ? EISDIR : 0);
    }

    // O_NONBLOCK in case the path was swapped for a FIFO in between.
    const int fd = ::openat(at.folder, at.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return error(ReadError::Code::cannot_open, errno);
    RegularFile file(fd);
    if (::fstat(fd, &st) != 0) return error(ReadError::Code::cannot_read, errno);
    if (!S_ISREG(st.st_mode)) return error(ReadError::Code::not_regular, S_ISDIR(st.st_mode) ? EISDIR : 0);
    file.size_ = static_cast<std::size_t>(st.st_size);
    file.identity_ = identity_of(st);
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_)
    , size_(other.size_)
    , identity_(other.identity_)
{
    other.fd_ = -1;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t, ReadError> RegularFile::read(char* buffer, std::size_t n)
{
    while (true) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return error(ReadError::Code::cannot_read, errno);
    }
}

Result<std::string, ReadError> read_regular_file(const std::string& path, std::size_t max_bytes, FileIdentity* identity)
{
    auto file = RegularFile::open(path);
    if (!file) return fail(file.error());
    RegularFile& f = file.value();
    if (identity) *identity = f.identity();
    if (f.size() > max_bytes) return error(ReadError::Code::too_large);

    std::string bytes;
    try {
        // One byte more than the size, so that a file that grew is noticed.
        reserve_big(bytes, f.size() + 1);
        bytes.resize(f.size() + 1);
        std::size_t used = 0;
        while (true) {
            if (used == bytes.size()) {
                if (used > max_bytes) return error(ReadError::Code::too_large);
                bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
            }
            const auto got = f.read(bytes.data() + used, bytes.size() - used);
            if (!got) return fail(got.error());
            if (got.value() == 0) break;
            used += got.value();
        }
        if (used > max_bytes) return error(ReadError::Code::too_large);
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        return error(ReadError::Code::too_large, ENOMEM);
    }
    return bytes;
}

std::string describe(const ReadError& e)
{
    switch (e.code) {
    case ReadError::Code::not_regular:
        return "not a regular file";
    case ReadError::Code::too_large:
        return e.sys_errno ? std::strerror(e.sys_errno) : "file too large";
    case ReadError::Code::cannot_open:
    case ReadError::Code::cannot_read:
        break;
    }
    return e.sys_errno ? std::strerror(e.sys_errno) : "cannot read";
}

} // namespace mirutona
