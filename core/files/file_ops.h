// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "core/files/kept_name.h"

// The system calls that writing a file safely is made of, each retried on
// EINTR and reporting failure through errno.
namespace mirutona::file_ops {

// Writes all of `bytes` at `offset`; `written`, if given, counts what reached the file.
bool write_all_at(int fd, std::string_view bytes, off_t offset, std::size_t* written = nullptr);

// Copies every byte of `from` to the start of `to`; returns how many, or -1.
off_t copy_all(int from, int to);

// Every byte of a file, read from its start.
bool read_all(int fd, std::string& out);

// Whether two files hold the same bytes.
bool same_bytes(int a, int b);

// The content hash of every byte of a file.
std::optional<std::uint64_t> hash_of(int fd);

using Xattrs = std::vector<std::pair<std::string, std::string>>;

// A file's extended attributes, sorted by name; none on a file system without them.
bool read_xattrs(int fd, Xattrs& out);

// Gives `to` exactly the extended attributes of `from`.
bool copy_xattrs(int from, int to);

// The file's inode flags (immutable, no-dump, ...); 0 where there are none.
long inode_flags(int fd);

// A new file in the folder under a kept name no one uses, created exclusively
// and not through a symlink; -1 with errno on failure.
int make_kept_file(int dir_fd, std::string_view file_name, bool hidden, const KeptName& kept, mode_t mode,
                   std::string& name);

// Removes the folder's entry `name` only if it still is the file open as
// `fd`; whatever else has taken the name meanwhile stays.
bool unlink_if_same(int dir_fd, const std::string& name, int fd);

// Makes the folder's entries durable. A folder opened only by path cannot be
// synced by itself: then the whole file system of `fallback_fd` is, if given.
bool sync_folder(int dir_fd, int fallback_fd = -1);

} // namespace mirutona::file_ops
