// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// What each kind of Linux file system promises to a save: how its new contents are confirmed, and
// whether its locks are seen by every run that may write into the same folder.

#include "contour/FileWrite_unix_p.h"

#include "contour/Mounts.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace contour::detail {

namespace {

// Whether the kernel reports, to a sync of a whole file system, both the write errors of each file
// on it (from Linux 5.8) and the file system's own failure to commit (from 5.17; before, a failed
// journal commit was lost).
bool kernelReportsErrorsToSyncfs()
{
    static const bool reports = [] {
        utsname system{};
        if (::uname(&system) != 0)
            return false;
        const std::string_view release = system.release;
        int major = 0, minor = 0;
        const char* end = release.data() + release.size();
        auto read = std::from_chars(release.data(), end, major);
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != '.')
            return false;
        read = std::from_chars(read.ptr + 1, end, minor);
        return read.ec == std::errc() && (major > 5 || (major == 5 && minor >= 17));
    }();
    return reports;
}

// Local file systems, whose sync writes every file's data and reports its errors, and whose locks
// the one kernel that holds them gives every run, in whatever container it runs. Network and
// FUSE file systems are confirmed file by file, as their own servers confirm each file, and
// their locks may be seen only on the machine that took them (NFS with local_lock or nolock).
bool isLocal(int fd)
{
    struct statfs system
    {
    };
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case MSDOS_SUPER_MAGIC: // USB sticks and memory cards
    case EXFAT_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The device number of a FUSE file system; nothing for any other.
std::optional<dev_t> fuseDevice(int fd)
{
    struct statfs system
    {
    };
    struct stat info
    {
    };
    if (::fstatfs(fd, &system) != 0 ||
        static_cast<unsigned long>(system.f_type) != FUSE_SUPER_MAGIC || ::fstat(fd, &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

// A FUSE file system on a device of this machine (fuseblk: exfat-fuse, ntfs-3g on a USB stick or
// a disk): its numbers are the device's, where a FUSE file system of its own (sshfs, rclone) has
// numbers with no device (major 0).
bool isFuseOnADevice(int fd)
{
    const std::optional<dev_t> device = fuseDevice(fd);
    return device && major(*device) != 0;
}

} // namespace

int syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A folder that can be written but not read, or that cannot be synced alone, has its whole file
// system synced instead.
int syncFolder(const QByteArray& folder, int fileOnIt)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = 0;
    if (fd >= 0) {
        while (::fsync(fd) != 0 && (error = errno) == EINTR)
            error = 0;
        ::close(fd);
        if (error != EINVAL && error != EBADF)
            return error;
    }
    return ::syncfs(fileOnIt) == 0 ? 0 : errno;
}

bool oneSyncConfirmsAll(int fd)
{
    return kernelReportsErrorsToSyncfs() && isLocal(fd);
}

bool locksSeenByEveryRun(int fd)
{
    // A disk of this machine, whatever drives it: this kernel holds its locks.
    return isLocal(fd) || isFuseOnADevice(fd);
}

bool isShared(int fd)
{
    return !isLocal(fd) && !isFuseOnADevice(fd);
}

bool looksUpInItsOwnListing(int fd)
{
    const std::optional<dev_t> device = fuseDevice(fd);
    if (!device)
        return false;
    // The driver's name is the mount's type (fuse.rclone), known from this process's mount
    // table: nothing is asked of the file system.
    const auto mounts = Mounts::now();
    const Mounts::Volume* const mount = mounts->ofDevice(*device);
    return mount && mount->type == "fuse.rclone";
}

} // namespace contour::detail
