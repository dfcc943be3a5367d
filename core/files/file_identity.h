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

} // namespace mirutona
