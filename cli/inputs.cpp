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

// Collects the source files below `dir` and the folders that cannot be read.
void walk(const std::string& dir, std::vector<Input>& found)
{
    DIR* d = open_folder(dir);
    if (!d) {
        found.push_back({dir, false, Language::c, false, std::string(std::strerror(errno))});
        return;
    }
    const int dir_fd = ::dirfd(d);
    std::vector<std::string> folders;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::string path = join(dir, name);
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (name[0] != '.') folders.push_back(path);
        } else if ((type == DT_REG || type == DT_LNK) && is_source_name(name)) {
            // A symlink counts as what it leads to: a file is checked, a
            // symlinked folder is not followed, and one that leads nowhere is
            // the error it would be if named.
            struct stat st {};
            if (type == DT_LNK && ::fstatat(dir_fd, name, &st, 0) == 0 && !S_ISREG(st.st_mode)) continue;
            found.push_back({path, false, language_of(path), type == DT_REG, std::nullopt});
        }
    }
    ::closedir(d);
    for (const std::string& f : folders) walk(f, found);
}

} // namespace

bool is_source_name(const std::string& name)
{
    return ends_with_nocase(name, ".c") || ends_with_nocase(name, ".h") || ends_with_nocase(name, ".java");
}

Language language_of(const std::string& path) { return ends_with_nocase(path, ".java") ? Language::java : Language::c; }

const char no_sources_text[] = "warning: no C, header or Java file below this folder";

std::vector<Input> expand_inputs(const CheckerOptions& options)
{
    std::vector<Input> out;
    for (const std::string& arg : options.inputs) {
        if (arg == "-") {
            out.push_back({options.stdin_name, true, language_of(options.stdin_name), false, std::nullopt});
            continue;
        }
        struct stat st {};
        PathAt at;
        if (!reach(arg, at) || ::fstatat(at.folder, at.name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
            out.push_back({arg, false, language_of(arg), false, std::nullopt}); // opening it tells what is wrong
            continue;
        }
        std::vector<Input> found;
        walk(arg, found);
        // Files and the folders that could not be read, in path order.
        std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
        if (found.empty()) found.push_back({arg, false, Language::c, false, std::string(no_sources_text)});
        for (Input& f : found) out.push_back(std::move(f));
    }
    return out;
}

} // namespace mirutona
