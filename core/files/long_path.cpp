// SPDX-License-Identifier: MIT
#include "core/files/long_path.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>

namespace mirutona {

bool reach(const std::string& path, PathAt& at)
{
    at.owned.reset();
    at.folder = AT_FDCWD;
    if (path.size() < PATH_MAX) {
        at.name = path;
        return true;
    }
    const std::size_t last = path.find_last_not_of('/');
    const std::size_t slash = last == std::string::npos ? std::string::npos : path.rfind('/', last);
    at.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos) return true;
    if (path[0] == '/') {
        at.owned.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!at.owned.valid()) return false;
        at.folder = at.owned.get();
    }
    for (std::size_t from = 0; from < slash;) {
        std::size_t next = path.find('/', from);
        if (next > slash) next = slash;
        if (next > from) {
            const std::string part = path.substr(from, next - from);
            UniqueFd folder(::openat(at.folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.valid()) return false;
            at.owned = std::move(folder);
            at.folder = at.owned.get();
        }
        from = next + 1;
    }
    return true;
}

} // namespace mirutona
