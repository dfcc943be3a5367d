// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "core/files/file_identity.h"

namespace mirutona::test {

// What a file is apart from where it is: its bytes and every property a
// write must keep.
struct FileState {
    std::string kind; // "file", "folder", "link -> TARGET", "fifo", "char", "other", "missing"
    std::string bytes;
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned long long ino = 0;
    unsigned long long nlink = 0;
    std::map<std::string, std::string> xattrs;
    bool operator==(const FileState&) const = default;
};

FileState file_state(const std::string& path);

// For readable test failures.
void PrintTo(const FileState& s, std::ostream* os); // the path itself, not what a symlink leads to

// Every entry under a folder, by path.
std::map<std::string, FileState> tree_state(const std::string& root);

bool running_as_root();

// Sets or clears a file's immutable flag (root only; where the file system has it).
void set_immutable(const std::string& path, bool on);

// Runs `work` in a child process as the user and group nobody (root only) and
// returns whether it returned true.
bool as_nobody(const std::function<bool()>& work);

inline constexpr unsigned nobody_id = 65534;

// The identity a write names its kept files after, of the file at `path`.
InodeIdentity inode_identity_of(const std::string& path);

} // namespace mirutona::test
