// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "core/files/file_identity.h"
#include "core/result.h"

namespace mirutona {

struct ReadError {
    enum class Code {
        cannot_open,  // missing, no permission, a path through a non-folder, ...
        not_regular,  // a folder, FIFO, device or socket: never read, so nothing can hang
        cannot_read,
        too_large,
    };
    Code code;
    int sys_errno = 0; // the C library's errno, where one applies; EISDIR for a folder
};

// An open regular file. Anything else is refused before a byte is read.
class RegularFile {
public:
    // `listed_regular`: a folder's listing has just said it is a regular file,
    // so the look before opening is saved (what is opened is still checked).
    static Result<RegularFile, ReadError> open(const std::string& path, bool listed_regular = false);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return fd_; }
    std::size_t size() const { return size_; } // as it was when opened
    const FileIdentity& identity() const { return identity_; } // as it was when opened

    // Reads up to n bytes; 0 at the end of the file.
    Result<std::size_t, ReadError> read(char* buffer, std::size_t n);

private:
    explicit RegularFile(int fd) : fd_(fd) {}

    int fd_;
    std::size_t size_ = 0;
    FileIdentity identity_;
};

// Reads a whole regular file; `identity`, if given, receives what the file was when opened.
Result<std::string, ReadError> read_regular_file(const std::string& path,
                                                 std::size_t max_bytes = std::numeric_limits<std::size_t>::max(),
                                                 FileIdentity* identity = nullptr);

// A short English description for command-line messages.
std::string describe(const ReadError& error);

} // namespace mirutona
