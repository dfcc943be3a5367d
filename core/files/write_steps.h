// SPDX-License-Identifier: MIT
#pragma once

// What the decision and the two routes of a write share; for core/files only.

#include <sys/file.h>
#include <sys/stat.h>

#include "core/files/write_error.h"
#include "core/result.h"

namespace mirutona::write_steps {

inline Failure<WriteError> error(WriteError::Code code, int err = 0) { return fail(WriteError{code, err, {}, {}}); }

inline bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Everything that decides how a file may be written, and whether it changed:
// a change of owner, mode, links or attributes moves its ctime.
inline bool same_state(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid
           && a.st_gid == b.st_gid && a.st_nlink == b.st_nlink && a.st_size == b.st_size
           && same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

// The same, but for the change time, which a rename moves.
inline bool same_bytes_state(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid
           && a.st_gid == b.st_gid && a.st_nlink == b.st_nlink && a.st_size == b.st_size
           && same_time(a.st_mtim, b.st_mtim);
}

// Marks a file of ours as in use, so that no one takes it for what a crash left.
inline void mark_in_use(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

} // namespace mirutona::write_steps
