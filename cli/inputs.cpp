#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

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

bool is_source_name(const std::string& name)
{
    return ends_with_nocase(name, ".c") || ends_with_nocase(name, ".h") || ends_with_nocase(name, ".java");
}

std::string join(const std::string& dir, const char* name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Collects the source files below `dir`; a folder that cannot be read is noted in `errors`.
void walk(const std::string& dir, std::vector<Input>& files, std::vector<Input>& errors)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        errors.push_back({dir, false, Language::c, false, std::string(std::strerror(errno))});
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::string path = join(dir, name);
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (name[0] != '.') folders.push_back(path);
        } else if (type == DT_REG || type == DT_LNK) {
            // A symlink counts when it leads to a regular file; symlinked folders are not followed.
            struct stat st {};
            if (is_source_name(name) && (type == DT_REG || (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))))
                files.push_back({path, false, language_of(path), type == DT_REG, std::nullopt});
        }
    }
    ::closedir(d);
    for (const std::string& f : folders) walk(f, files, errors);
}

} // namespace

Language language_of(const std::string& path) { return ends_with_nocase(path, ".java") ? Language::java : Language::c; }

std::vector<Input> expand_inputs(const CheckerOptions& options)
{
    std::vector<Input> out;
    for (const std::string& arg : options.inputs) {
        if (arg == "-") {
            out.push_back({options.stdin_name, true, language_of(options.stdin_name), false, std::nullopt});
            continue;
        }
        struct stat st {};
        if (::stat(arg.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            out.push_back({arg, false, language_of(arg), false, std::nullopt}); // opening it tells what is wrong
            continue;
        }
        std::vector<Input> files;
        std::vector<Input> errors;
        walk(arg, files, errors);
        std::sort(files.begin(), files.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
        for (Input& f : files) out.push_back(std::move(f));
        for (Input& e : errors) out.push_back(std::move(e));
    }
    return out;
}

} // namespace mirutona
