// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/files/unique_fd.h"

namespace mirutona {

// A path's folder, opened, and its last component: a path of any length can
// be reached this way, one folder at a time, where the system takes no path
// longer than PATH_MAX at once. `folder` is AT_FDCWD for a short path.
struct PathAt {
    UniqueFd owned;         // the folder, when it had to be opened
    int folder = -100;      // AT_FDCWD, or owned
    std::string name;       // the whole path when short
};

// Opens the folders of a long path one after the other (following symlinks,
// as the system would); false, with errno, when one cannot be opened.
bool reach(const std::string& path, PathAt& at);

} // namespace mirutona
