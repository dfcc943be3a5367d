// SPDX-License-Identifier: MIT
#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/files/long_path.h"

namespace mirutona {

namespace {

bool ends_with_nocase(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

std::string join(const std::string& dir, const char* name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Opens a folder for listing, whatever the length of its path.
DIR* open_folder(const std::string& path)
{
    PathAt at;
    if (!reach(path, at)) return nullptr;
    const int fd = ::openat(at.folder, at.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    if (!d) ::close(fd);
    return d;
}

Input unreadable_folder(const std::string& path, int error)
{
    return {path, false, Language::c, false, std::string(std::strerror(error))};
}

// One entry of a folder on the walk: a source file, a folder to walk, or a
// folder that could not be read.
struct Entry {
    std::string key; // sorts the entries as their paths and the paths below them sort
    std::string name;
    bool folder = false;
    bool regular = false; // a file the listing said is regular
    int error = 0;        // a folder that cannot be read: why
};

// Hands the source files below `dir` and the folders that cannot be read to
// `found` in path order, as it reaches them: each folder's entries are sorted
// with a '/' after a folder's name, so that everything below a folder comes
// where its paths sort. Returns how many it handed.
std::size_t walk(const std::string& dir, const std::function<void(Input)>& found)
{
    DIR* d = open_folder(dir);
    if (!d) {
        found(unreadable_folder(dir, errno));
        return 1;
    }
    const int dir_fd = ::dirfd(d);
    std::vector<Entry> entries;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (name[0] != '.') entries.push_back({std::string(name) + '/', name, true, false, 0});
        } else if ((type == DT_REG || type == DT_LNK) && is_source_name(name)) {
            // A symlink counts as what it leads to: a file is checked, a
            // symlinked folder is not followed, and one that leads nowhere is
            // the error it would be if named.
            struct stat st {};
            if (type == DT_LNK && ::fstatat(dir_fd, name, &st, 0) == 0 && !S_ISREG(st.st_mode)) continue;
            entries.push_back({name, name, false, type == DT_REG, 0});
        }
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // A folder that cannot be read is one entry of its own path, which sorts
    // before the names that continue its own with a byte below '/' ("x.c"
    // before "x/"): where such names are, whether it can be read is asked now.
    bool moved = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        Entry& f = entries[k];
        if (!f.folder || k == 0) continue;
        const std::string& before = entries[k - 1].name;
        if (before.size() <= f.name.size() || before.compare(0, f.name.size(), f.name) != 0) continue;
        DIR* sub = open_folder(join(dir, f.name.c_str()));
        if (sub) {
            ::closedir(sub);
            continue;
        }
        f.error = errno;
        f.key = f.name;
        moved = true;
    }
    if (moved) std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::size_t count = 0;
    for (const Entry& e : entries) {
        const std::string path = join(dir, e.name.c_str());
        if (e.error) {
            found(unreadable_folder(path, e.error));
            ++count;
        } else if (e.folder) {
            count += walk(path, found);
        } else {
            found({path, false, language_of(path), e.regular, std::nullopt});
            ++count;
        }
    }
    return count;
}

} // namespace

bool is_source_name(const std::string& name)
{
    return ends_with_nocase(name, ".c") || ends_with_nocase(name, ".h") || ends_with_nocase(name, ".java");
}

bool is_folder(const std::string& arg)
{
    struct stat st {};
    PathAt at;
    return arg != "-" && reach(arg, at) && ::fstatat(at.folder, at.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

Language language_of(const std::string& path) { return ends_with_nocase(path, ".java") ? Language::java : Language::c; }

const char no_sources_text[] = "warning: no C, header or Java file below this folder";

void walk_inputs(const CheckerOptions& options, const std::function<void(Input)>& found)
{
    for (const std::string& arg : options.inputs) {
        if (arg == "-") {
            found({options.stdin_name, true, language_of(options.stdin_name), false, std::nullopt});
            continue;
        }
        struct stat st {};
        PathAt at;
        if (!reach(arg, at) || ::fstatat(at.folder, at.name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
            found({arg, false, language_of(arg), false, std::nullopt}); // opening it tells what is wrong
            continue;
        }
        // Files and the folders that could not be read, in path order.
        if (walk(arg, found) == 0) found({arg, false, Language::c, false, std::string(no_sources_text)});
    }
}

std::vector<Input> expand_inputs(const CheckerOptions& options)
{
    std::vector<Input> out;
    walk_inputs(options, [&](Input input) { out.push_back(std::move(input)); });
    return out;
}

} // namespace mirutona
