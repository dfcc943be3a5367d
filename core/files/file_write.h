// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "core/files/file_identity.h"
#include "core/files/write_error.h"
#include "core/result.h"
#include "core/files/unique_fd.h"

namespace mirutona {

// How the new bytes took the file's place.
enum class WriteMethod {
    created,  // there was no file
    renamed,  // a new file with every property of the old one took its name
    in_place, // the old file itself was rewritten, after a copy of its bytes was made
};

struct Written {
    WriteMethod method;
    FileIdentity identity; // of the file as it is now
    // In place: what writing took from the file and could not be put back:
    // "set-user-id", "set-group-id", or an extended attribute's name.
    std::vector<std::string> not_kept;
    // In place: set when, by the end of the write, the path no longer led to
    // the file written (it was moved or removed meanwhile): where that file is
    // now, or "" when no name of it can be found. The path's own file was not written.
    std::optional<std::string> elsewhere;
};

// The steps of a write, for tests that fail or stop one.
enum class WriteStep {
    temp_written,   // rename: the new file is whole and has the old one's properties
    swapping,       // rename: the last look found the file as decided; the swap is next
    renamed,        // rename: it has taken the file's name, and the old file is gone
    copy_written,   // in place: the copy of the old bytes is whole, under its temporary name
    copy_kept,      // in place: the copy has its kept name
    space_reserved, // in place: the file has room for the new bytes
    half_written,   // in place: the first half of the new bytes is written
    new_written,    // in place: all of the new bytes are written and synced
    restoring,      // in place: about to put the old bytes back
};

struct WriteFaults {
    // Called at each step; an errno returned fails that step as the system would.
    std::function<int(WriteStep)> at;
};

// A file about to be written, opened by what its path leads to now, so that
// what is checked before writing is what gets written. Writing keeps the file
// what it was apart from its bytes: owner, group, mode, links, extended
// attributes (ACLs among them) and a symlink leading to it. It replaces the
// file by rename only when the new file can be given all of that; otherwise it
// copies the old bytes aside, rewrites the file in place, and puts the old
// bytes back if writing fails. Whatever decided between the two, and the
// file the path led to, is checked again just before writing; if anything
// changed, nothing is written and the answer is `changed`. A rename swaps the
// two files (where the file system can) and looks at what came out: if it is
// not the file decided on, it is swapped back and the answer is `changed`.
class WriteTarget {
public:
    // Follows symlinks. A missing file is allowed only when `may_create`;
    // anything but a regular file is refused before it is opened for writing,
    // and a file this process may not write is refused as not_writable.
    static Result<WriteTarget, WriteError> open(const std::string& path, bool may_create);

    WriteTarget(WriteTarget&& other) noexcept = default;
    WriteTarget& operator=(WriteTarget&&) = delete;
    WriteTarget(const WriteTarget&) = delete;
    ~WriteTarget() = default;

    bool exists() const { return fd_.valid(); }
    FileIdentity identity() const { return identity_of(st_); } // meaningful only if it exists
    // Whether the file opened is, in all a write decides on (inode, owner,
    // mode, links, size, times), the one `st` describes.
    bool is(const struct stat& st) const;

    // `copy_dirs`: where the copy of the old bytes may go when the file's own
    // folder takes none, in order of preference. Each copy is made whole and
    // synced before the file is touched, under a name that says whose it is
    // (see kept_name.h); no copy is left after a success or a clean failure.
    Result<Written, WriteError> write(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                      const WriteFaults& faults = {});

private:
    enum class Renamed { done, declined, changed, stranded };

    WriteTarget() = default;
    bool unchanged_since_open() const;
    bool path_leads_here() const;
    std::optional<std::string> where_now() const;
    int fault(WriteStep step, const WriteFaults& faults) const;
    Result<Written, WriteError> create(std::string_view bytes);
    // `stranded`: where the file that was swapped out had to stay.
    Renamed try_rename(std::string_view bytes, const WriteFaults& faults, Written& done, std::string& stranded);
    Result<Written, WriteError> write_in_place(std::string_view bytes, const std::vector<std::string>& copy_dirs,
                                               const WriteFaults& faults);

    std::string dir_;  // the folder's path as given ("." for a bare name)
    std::string name_; // the last component
    UniqueFd dir_fd_;
    bool dir_syncable_ = false; // opened for reading, so its entries can be synced
    struct stat dir_st_ {};
    UniqueFd fd_;                // the file itself, when it exists
    bool fd_writable_ = false;   // false only for a running program's file, which a rename may still replace
    bool is_link_ = false;       // the name is a symlink to the file
    struct stat st_ {};          // the file as opened
};

} // namespace mirutona
