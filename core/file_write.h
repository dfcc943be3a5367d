#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "file_identity.h"
#include "result.h"

namespace mirutona {

struct WriteError {
    enum class Code {
        cannot_open,  // no such folder, no permission, a symlink loop, ...
        not_regular,  // a folder, FIFO, device, socket or dangling symlink: never opened for writing
        cannot_write, // nothing was changed, or the old bytes were put back
        not_restored, // writing failed and putting the old bytes back failed too: they are in `copy`
    };
    Code code;
    int sys_errno = 0;
    std::string copy; // not_restored: where the old bytes are kept
};

// How the new bytes took the file's place.
enum class WriteMethod {
    created,  // there was no file
    renamed,  // a new file with every property of the old one took its name
    in_place, // the old file itself was rewritten, after a copy of its bytes was made
};

struct Written {
    WriteMethod method;
    FileIdentity identity; // of the file as it is now
};

// For tests: makes a step fail as a full disk would.
struct WriteFaults {
    bool new_bytes = false; // writing the new bytes in place
    bool restore = false;   // putting the old bytes back
};

// A file about to be written, opened by what its path leads to now, so that
// what is checked before writing is what gets written. Writing keeps the file
// what it was apart from its bytes: owner, group, mode, links, extended
// attributes (ACLs among them) and a symlink leading to it. It replaces the
// file by rename only when the new file can be given all of that; otherwise it
// copies the old bytes aside, rewrites the file in place, and puts the old
// bytes back if writing fails.
class WriteTarget {
public:
    // Follows symlinks. A missing file is allowed only when `may_create`;
    // anything but a regular file is refused before it is opened for writing.
    static Result<WriteTarget, WriteError> open(const std::string& path, bool may_create);

    WriteTarget(WriteTarget&& other) noexcept;
    WriteTarget& operator=(WriteTarget&&) = delete;
    WriteTarget(const WriteTarget&) = delete;
    ~WriteTarget();

    bool exists() const { return fd_ >= 0; }
    FileIdentity identity() const { return identity_of(st_); } // meaningful only if it exists

    // `copy_dirs`: where the copy of the old bytes may go when the file's own
    // folder takes no new file, in order of preference. No copy is left after
    // a success or a clean failure.
    Result<Written, WriteError> write(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                      const WriteFaults& faults = {});

private:
    WriteTarget() = default;
    Result<Written, WriteError> create(std::string_view bytes);
    bool try_rename(std::string_view bytes, Written& done);
    Result<Written, WriteError> write_in_place(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                               const WriteFaults& faults);

    std::string dir_;    // the folder's path as given ("." for a bare name)
    std::string name_;   // the last component
    int dir_fd_ = -1;
    int fd_ = -1;        // the file itself, when it exists
    bool fd_writable_ = false;
    bool is_link_ = false; // the name is a symlink to the file
    struct stat st_ {};
};

} // namespace mirutona
