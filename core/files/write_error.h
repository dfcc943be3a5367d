// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/files/file_identity.h"

namespace mirutona {

struct WriteError {
    enum class Code {
        cannot_open,  // no such folder, no permission, a symlink loop, ...
        not_regular,  // a folder, FIFO, device, socket or dangling symlink: never opened for writing
        not_writable, // the file may not be written: its mode, an immutable flag, a read-only file system
        changed,      // the file, its name or its properties changed since it was opened: nothing was written
        cannot_write, // nothing was changed
        restored,     // writing failed and the old bytes were put back
        not_restored, // writing failed and putting the old bytes back failed too: they are in `copy`
    };
    Code code;
    int sys_errno = 0;
    std::string copy;      // not_restored: where the old bytes are kept
    FileIdentity identity; // restored: the file as it is now
};

} // namespace mirutona
