#include "file_read.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirutona {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Failure<ReadError> error(ReadError::Code code, int err = 0) { return fail(ReadError{code, err}); }

} // namespace

Result<std::string, ReadError> read_regular_file(const std::string& path, std::size_t max_bytes)
{
    // Look before opening: opening a FIFO blocks and opening a device can act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return error(ReadError::Code::cannot_open, errno);
    if (!S_ISREG(st.st_mode)) return error(ReadError::Code::not_regular);

    // O_NONBLOCK in case the path was swapped for a FIFO in between.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return error(ReadError::Code::cannot_open, errno);
    if (::fstat(fd.get(), &st) != 0) return error(ReadError::Code::cannot_read, errno);
    if (!S_ISREG(st.st_mode)) return error(ReadError::Code::not_regular);

    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > max_bytes) return error(ReadError::Code::too_large);

    std::string bytes;
    try {
        // One byte more than the size, so that a file that grew is noticed.
        bytes.resize(size + 1);
        std::size_t used = 0;
        while (true) {
            if (used == bytes.size()) {
                if (used > max_bytes) return error(ReadError::Code::too_large);
                bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
            }
            const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                return error(ReadError::Code::cannot_read, errno);
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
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
