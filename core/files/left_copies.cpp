// SPDX-License-Identifier: MIT
#include "core/files/left_copies.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_ops.h"
#include "core/files/file_read.h"
#include "core/files/kept_name.h"
#include "core/files/unique_fd.h"

namespace mirutona {

namespace {

struct Split {
    std::string dir;
    std::string name;
};

Split split(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file whose leftovers are looked for, open for reading.
struct Owner {
    UniqueFd fd;
    struct stat st {};
};

// Judges every kept file for `owner` in one folder; `beside` is the file's own
// folder, where a name is matched by inode alone (a device number may change
// between boots), elsewhere by device and inode.
void judge_folder(const std::string& dir_path, const std::string& file_name, bool beside, const Owner& owner,
                  std::vector<std::string>& offered)
{
    UniqueFd dir(::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    DIR* listing = ::fdopendir(::dup(dir.get()));
    if (!listing) return;
    const std::string prefix = kept_name_prefix(file_name, beside);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto kept = parse_kept_name(name);
        if (!kept) continue;
        const bool fresh_for_new_file = kept->kind == KeptName::Kind::fresh && kept->ino == 0 && beside;
        if (!fresh_for_new_file
            && (kept->ino != owner.st.st_ino || (!beside && kept->dev != static_cast<std::uint64_t>(owner.st.st_dev))))
            continue;
        UniqueFd fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // a write under way holds it
        const bool useless = kept->kind != KeptName::Kind::old || file_ops::same_bytes(fd.get(), owner.fd.get())
                             || file_ops::hash_of(owner.fd.get()) == kept->hash;
        if (useless) stale.push_back(name);
        else offered.push_back(dir_path + "/" + name);
    }
    ::closedir(listing);
    for (const std::string& name : stale) ::unlinkat(dir.get(), name.c_str(), 0);
    if (!stale.empty()) file_ops::sync_folder(dir.get());
}

} // namespace

std::vector<std::string> find_left_copies(const std::string& path, const std::vector<std::string>& copy_dirs)
{
    std::vector<std::string> offered;
    Owner owner;
    owner.fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!owner.fd.valid() || ::fstat(owner.fd.get(), &owner.st) != 0 || !S_ISREG(owner.st.st_mode)) return offered;
    // Copies are named after the name written: the path's own, or, through a
    // symlink, the name of the file it leads to.
    std::vector<Split> names{split(path)};
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) {
        Split real = split(resolved);
        if (real.name != names[0].name || real.dir != names[0].dir) names.push_back(std::move(real));
    }
    for (const Split& at : names) {
        judge_folder(at.dir, at.name, true, owner, offered);
        for (const std::string& dir : copy_dirs) judge_folder(dir, at.name, false, owner, offered);
    }
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    return offered;
}

Result<Written, WriteError> restore_left_copy(const std::string& path, const std::string& copy,
                                              const std::vector<std::string>& copy_dirs)
{
    const auto bytes = read_regular_file(copy);
    if (!bytes) return fail(WriteError{WriteError::Code::cannot_write, bytes.error().sys_errno, {}, {}});
    auto target = WriteTarget::open(path, false);
    if (!target) return fail(target.error());
    auto written = target.value().write(bytes.value(), copy_dirs);
    if (written) {
        const Split at = split(copy);
        UniqueFd dir(::open(at.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid() && ::unlinkat(dir.get(), at.name.c_str(), 0) == 0) file_ops::sync_folder(dir.get());
    }
    return written;
}

} // namespace mirutona
