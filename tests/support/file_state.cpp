// SPDX-License-Identifier: MIT
#include "file_state.h"

#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "temp_dir.h"

namespace mirutona::test {

namespace {

std::map<std::string, std::string> xattrs_of(const std::string& path)
{
    std::map<std::string, std::string> out;
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n;) {
        const std::string name = names + at;
        at += static_cast<ssize_t>(name.size()) + 1;
        char value[4096];
        const ssize_t v = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        out[name] = v >= 0 ? std::string(value, static_cast<std::size_t>(v)) : "?";
    }
    return out;
}

} // namespace

FileState file_state(const std::string& path)
{
    FileState s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        s.kind = "missing";
        return s;
    }
    s.mode = st.st_mode & 07777;
    s.uid = st.st_uid;
    s.gid = st.st_gid;
    s.ino = st.st_ino;
    s.nlink = st.st_nlink;
    if (S_ISREG(st.st_mode)) {
        s.kind = "file";
        s.bytes = read_file(path);
        s.xattrs = xattrs_of(path);
    } else if (S_ISDIR(st.st_mode)) {
        s.kind = "folder";
        s.xattrs = xattrs_of(path);
    } else if (S_ISLNK(st.st_mode)) {
        s.kind = "link -> " + std::filesystem::read_symlink(path).string();
    } else if (S_ISFIFO(st.st_mode)) {
        s.kind = "fifo";
    } else if (S_ISCHR(st.st_mode)) {
        s.kind = "char";
    } else {
        s.kind = "other";
    }
    return s;
}

void PrintTo(const FileState& s, std::ostream* os)
{
    *os << "{" << s.kind << ", " << s.bytes.size() << " bytes, mode " << std::oct << s.mode << std::dec << ", " << s.uid
        << ":" << s.gid << ", inode " << s.ino << ", " << s.nlink << " links";
    for (const auto& [name, value] : s.xattrs) *os << ", " << name;
    *os << "}";
}

std::map<std::string, FileState> tree_state(const std::string& root)
{
    std::map<std::string, FileState> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        out[entry.path().string()] = file_state(entry.path().string());
    }
    return out;
}

InodeIdentity inode_identity_of(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const InodeIdentity id = inode_identity(fd);
    ::close(fd);
    return id;
}

bool running_as_root() { return ::geteuid() == 0; }

void set_immutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
}


bool as_nobody(const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(nobody_id) == 0 && ::setuid(nobody_id) == 0 && work();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace mirutona::test
