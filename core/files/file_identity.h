// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct stat;

namespace mirutona {

// Which file a path led to and what it looked like then: enough to tell later
// whether the path still leads to the same file and whether that file changed.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;

    bool same_file(const FileIdentity& other) const { return dev == other.dev && ino == other.ino; }
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& st);

// What tells a file from every other that had or will have its inode number,
// across mounts and reboots: the file system's own identity (its f_fsid,
// which comes from its UUID where it has one, where a device number may
// change from one mount to the next), the inode, and a mix of the inode's
// birth time and generation, which a reused inode number does not share
// (0 where the file system keeps neither).
struct InodeIdentity {
    std::uint64_t fs = 0;
    std::uint64_t ino = 0;
    std::uint64_t birth = 0;
    bool operator==(const InodeIdentity&) const = default;
};

// Of an open file; all 0 if it cannot be learnt.
InodeIdentity inode_identity(int fd);

// What the system says, whatever source is set.
InodeIdentity system_inode_identity(int fd);

// Replaces what inode_identity asks, so that tests can play a file system that
// reuses an inode number or comes back on another device; nullptr restores the system.
using InodeIdentitySource = InodeIdentity (*)(int fd);
void set_inode_identity_source(InodeIdentitySource source);

} // namespace mirutona
