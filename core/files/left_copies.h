// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/files/file_write.h"
#include "core/files/kept_name.h"
#include "core/files/unique_fd.h"
#include "core/result.h"

namespace mirutona {

// A copy of a file's old bytes left by a write stopped half-way, as it was
// found: opened once, never through a symlink, and checked on that
// descriptor. Its bytes are read from there and nowhere else.
struct LeftCopy {
    std::string path; // where it was found, to name it
    UniqueFd dir;     // its folder
    std::string name;
    UniqueFd fd;
    struct stat st {}; // as checked
    KeptName kept;
};

struct LeftCopies {
    // Copies that may hold the file's last whole version: for the person to decide.
    std::vector<LeftCopy> offered;
    // Paths of copies of ours named after the file that cannot be shown to be
    // its own (its inode number was given to another file, say): left alone.
    std::vector<std::string> unmatched;
    struct stat file {}; // the file the copies were judged for, as it was then
    bool file_found = false;
};

// Looks beside the file at `path` and in `copy_dirs` for what a write of it
// that never finished (a crash, a kill, a power cut) left behind, by the
// names such files carry (kept_name.h). Only a file of ours is judged: a
// regular file with one link, owned by this user or by the file's owner,
// that no one else may write, and that no write under way holds; anything
// else is left alone. A copy belongs to the file only if the file is the very
// one it was made for: the same file system (by its own identity, beside the
// file by being in its folder), inode and birth. What can be of no use is
// removed: new bytes that never took the file's place, a file a finished swap
// left, a copy never finished, a copy of bytes the file still holds, a copy
// kept by a write that did finish, and a copy beside the file that holds just
// what the file holds (put back by a rename, which made a new file).
LeftCopies find_left_copies(const std::string& path, const std::vector<std::string>& copy_dirs);

// Puts a left copy's bytes back into the file as a save would write them:
// only if the path still leads to the file `found` was judged for, unchanged
// (else `changed`, and nothing is written), keeping the file's properties and
// its overwritten bytes until the write is whole. Then removes the copy, if
// its name still leads to it.
Result<Written, WriteError> restore_left_copy(const std::string& path, const LeftCopies& found, const LeftCopy& copy,
                                              const std::vector<std::string>& copy_dirs, const WriteFaults& faults = {});

} // namespace mirutona
