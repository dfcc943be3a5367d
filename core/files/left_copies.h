// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/files/file_write.h"
#include "core/result.h"

namespace mirutona {

// Looks beside the file at `path` and in `copy_dirs` for what a write of it
// that never finished (a crash, a kill, a power cut) left behind, by the
// names such files carry (kept_name.h). What can be of no use is removed:
// new bytes that never took the file's place, a copy never finished, a copy
// of bytes the file still holds, a copy kept by a write that did finish.
// What remains are copies of the file's old bytes left by a write stopped
// half-way: the paths of those are returned, for the person to decide.
// Files of another user, and files a write still under way holds, are left alone.
std::vector<std::string> find_left_copies(const std::string& path, const std::vector<std::string>& copy_dirs);

// Writes a left copy's bytes back into the file, as any write would (keeping
// the file's properties), then removes the copy.
Result<Written, WriteError> restore_left_copy(const std::string& path, const std::string& copy,
                                              const std::vector<std::string>& copy_dirs);

} // namespace mirutona
