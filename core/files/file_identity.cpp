// SPDX-License-Identifier: MIT
#include "core/files/file_identity.h"

#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include "core/files/content_hash.h"

namespace mirutona {

namespace {

InodeIdentitySource source = nullptr;

void add(ContentHash& h, std::uint64_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    h.add(std::string_view(bytes, sizeof bytes));
}

} // namespace

FileIdentity identity_of(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

InodeIdentity system_inode_identity(int fd)
{
    InodeIdentity id;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return id;
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0) {
        std::uint32_t halves[2];
        static_assert(sizeof halves == sizeof fs.f_fsid);
        std::memcpy(halves, &fs.f_fsid, sizeof halves);
        id.fs = (static_cast<std::uint64_t>(halves[1]) << 32) | halves[0];
    }
    bool known = false;
    ContentHash birth;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        known = true;
        add(birth, static_cast<std::uint64_t>(sx.stx_btime.tv_sec));
        add(birth, sx.stx_btime.tv_nsec);
    }
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        known = true;
        add(birth, static_cast<std::uint32_t>(generation) | (std::uint64_t{1} << 32));
    }
    // 0 is kept for "not known".
    if (known) id.birth = birth.value() ? birth.value() : 1;
    return id;
}

InodeIdentity inode_identity(int fd) { return source ? source(fd) : system_inode_identity(fd); }

void set_inode_identity_source(InodeIdentitySource s) { source = s; }

} // namespace mirutona
