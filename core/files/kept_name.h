// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_identity.h"

namespace mirutona {

// The files a write makes beside the file it writes (or in a folder for
// copies) carry in their names what they belong to, so that what an
// interrupted write left behind can be found and judged later:
//   [.]NAME.mirutona-KIND-FS-INO-BIRTH-SIZE-HASH-XXXXXX
// NAME is the written file's name (cut to leave room); FS, INO and BIRTH the
// written file's InodeIdentity (all 0 for a file still to be made); SIZE and
// HASH those of the bytes the write meant to leave; all in hex. XXXXXX makes
// the name unique. Names of the earlier form, with only a device, an inode and
// a hash, prove nothing about the file they were made for: they are not read.
struct KeptName {
    enum class Kind {
        fresh, // "new": the new bytes, waiting to replace the file by rename
        part,  // "part": a copy of the old bytes, being made
        old,   // "old": a whole copy of the old bytes, kept while the file is rewritten in place
    };
    Kind kind = Kind::fresh;
    InodeIdentity file;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

// What every such name for `file_name` starts with; `hidden` adds the dot.
std::string kept_name_prefix(std::string_view file_name, bool hidden);

std::string format_kept_name(std::string_view file_name, bool hidden, const KeptName& kept, std::string_view unique);

// Reads the fields back from a name made by format_kept_name, whatever the file's name was.
std::optional<KeptName> parse_kept_name(std::string_view name);

} // namespace mirutona
