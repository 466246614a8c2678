// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// What each kind of Linux file system does that a save depends on, and what its errors mean: the
// one place that knows a medium. The table says how each compares names, how its new contents
// are confirmed, whose locks it holds, what its driver does with a file still open when it loses
// its name, and whether its syncs reach the device; the readings below say, for each operation,
// which errors are a name it refuses, a full disk, nothing to keep, or the medium gone.

#include "contour/Medium.h"

#include "contour/FileWrite_p.h"
#include "contour/FileWrite_unix_p.h"
#include "contour/Mounts.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace contour {

namespace {

using Names = Medium::Names;

// The numbers statfs gives each file system (linux/magic.h, and the kernel's own for those its
// public headers leave out).
enum : unsigned long
{
    kExt4 = 0xEF53,
    kXfs = 0x58465342,
    kBtrfs = 0x9123683E,
    kF2fs = 0xF2F52010,
    kTmpfs = 0x01021994,
    kFat = 0x4D44,
    kExfat = 0x2011BAB0,
    kNtfs3 = 0x7366746E,
    kNtfsOld = 0x5346544E,
    kFuse = 0x65735546,
    kNfs = 0x6969,
    kSmb = 0x517B,
    kCifs = 0xFF534D42,
    kSmb2 = 0xFE534D42,
    kV9fs = 0x01021997,
    kCeph = 0x00C36400,
    kAfs = 0x6B414653,
};

struct Row
{
    Medium medium;
    std::array<unsigned long, 3> magics; // how statfs tells it; 0 for none
    std::array<const char*, 6> types;    // how the mount table names it; nullptr for none
};

// The table of media. A FUSE file system is known by its mount type (fuseblk, fuse.sshfs…),
// every other by its statfs number; the last two rows take what the others do not.
constexpr Row kTable[] = {
    {.medium = {.name = "ext2, ext3, ext4",
                .names = Names::FolderFlag,
                .oneSyncConfirmsAll = true,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = true,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = true,
                .drive = true},
     .magics = {kExt4},
     .types = {"ext2", "ext3", "ext4"}},
    {.medium = {.name = "XFS, Btrfs",
                .names = Names::Distinct,
                .oneSyncConfirmsAll = true,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = true,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = true,
                .drive = true},
     .magics = {kXfs, kBtrfs},
     .types = {"xfs", "btrfs"}},
    {.medium = {.name = "F2FS",
                .names = Names::FolderFlag,
                .oneSyncConfirmsAll = true,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = true,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = true,
                .drive = true},
     .magics = {kF2fs},
     .types = {"f2fs"}},
    // In memory: nothing is slow to free, and no user calls it a drive.
    {.medium = {.name = "tmpfs",
                .names = Names::FolderFlag,
                .oneSyncConfirmsAll = true,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = true,
                .drive = false},
     .magics = {kTmpfs},
     .types = {"tmpfs"}},
    // A stick pulled out while an earlier file is still open loses its clusters.
    {.medium = {.name = "FAT, exFAT (the kernel's vfat, exfat)",
                .names = Names::Folded,
                .oneSyncConfirmsAll = true,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = false,
                .drive = true},
     .magics = {kFat, kExfat},
     .types = {"vfat", "msdos", "exfat"}},
    {.medium = {.name = "NTFS (the kernel's ntfs3)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = false,
                .drive = true},
     .magics = {kNtfs3, kNtfsOld},
     .types = {"ntfs3", "ntfs"}},
    // exfat-fuse and ntfs-3g on a stick or a disk: the kernel holds the locks of a FUSE file
    // system that offers none, and the disk is this machine's.
    {.medium = {.name = "FUSE on a disk of this machine (fuseblk: exfat-fuse, ntfs-3g)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = false,
                .unnamedFiles = false,
                .drive = true},
     .magics = {},
     .types = {"fuseblk"}},
    // fusefat reads its stick itself, through the device's cache: its syncs never write it. Its
    // rename refuses a name that is taken (Debian 13's).
    {.medium = {.name = "FAT through fusefat",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = true,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = false,
                .syncsReachTheDevice = false,
                .shared = false,
                .unnamedFiles = false,
                .drive = true},
     .magics = {},
     .types = {"fuse.fusefat"}},
    {.medium = {.name = "SSH share (sshfs)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = true},
     .magics = {},
     .types = {"fuse.sshfs"}},
    // rclone finds a name in its own listing of the server's folder: a server that takes a name
    // in another case for the same file (Samba for Windows clients, Windows, most NAS) does not
    // show it there, so names are compared as if it did.
    {.medium = {.name = "share through rclone (SMB, cloud)",
                .names = Names::Folded,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = true},
     .magics = {},
     .types = {"fuse.rclone"}},
    // NFS renames a file still open when it loses its name (.nfs…).
    {.medium = {.name = "NFS",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = true},
     .magics = {kNfs},
     .types = {"nfs", "nfs4"}},
    {.medium = {.name = "SMB/CIFS (the kernel's client)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = true},
     .magics = {kSmb, kCifs, kSmb2},
     .types = {"cifs", "smb3", "smbfs"}},
    {.medium = {.name = "other network file systems (WebDAV, 9p, AFS, Ceph, GlusterFS)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = true},
     .magics = {kV9fs, kCeph, kAfs},
     .types = {"davfs", "fuse.davfs2", "9p", "afs", "ceph", "glusterfs"}},
    // Known by their statfs number alone: what a driver of its own does is not known.
    {.medium = {.name = "other FUSE file systems",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = false,
                .drive = false},
     .magics = {kFuse},
     .types = {}},
    // Overlays (each container's own) and the rest: nothing is taken for granted.
    {.medium = {.name = "any other (overlay…)",
                .names = Names::Tried,
                .oneSyncConfirmsAll = false,
                .locksSeenByEveryRun = false,
                .holdsEarlierAcrossRename = false,
                .renameReplaces = true,
                .syncsReachTheDevice = true,
                .shared = true,
                .unnamedFiles = true,
                .drive = false},
     .magics = {},
     .types = {}},
};

constexpr std::size_t kOtherFuse = std::size(kTable) - 2;
constexpr std::size_t kAnyOther = std::size(kTable) - 1;

const Medium* ofType(QByteArrayView type)
{
    for (const Row& row : kTable) {
        for (const char* name : row.types) {
            if (name && type == QByteArrayView(name))
                return &row.medium;
        }
    }
    return nullptr;
}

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

// A name with a character that FAT, NTFS and Windows forbid.
bool hasForbiddenCharacter(QByteArrayView name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 ||
               std::string_view("<>:\"\\|?*").find(c) != std::string_view::npos;
    });
}

} // namespace

std::span<const Medium> mediaTable()
{
    static const auto media = [] {
        std::array<Medium, std::size(kTable)> all{};
        std::transform(std::begin(kTable), std::end(kTable), all.begin(),
                       [](const Row& row) { return row.medium; });
        return all;
    }();
    return media;
}

const Medium* mediumOfMountType(QByteArrayView type)
{
    return ofType(type);
}

namespace detail {

const Medium& mediumOf(int fd)
{
    struct statfs system
    {
    };
    if (::fstatfs(fd, &system) != 0)
        return kTable[kAnyOther].medium;
    const auto magic = static_cast<unsigned long>(system.f_type);
    if (magic == kFuse) {
        // The driver's name is the mount's type, known from this process's mount table: nothing
        // is asked of the file system.
        struct stat info
        {
        };
        if (::fstat(fd, &info) == 0) {
            const auto mounts = Mounts::now();
            if (const Mounts::Volume* mount = mounts->ofDevice(info.st_dev)) {
                if (const Medium* known = ofType(mount->type))
                    return *known;
            }
        }
        return kTable[kOtherFuse].medium;
    }
    for (const Row& row : kTable) {
        if (std::find(row.magics.begin(), row.magics.end(), magic) != row.magics.end())
            return row.medium;
    }
    return kTable[kAnyOther].medium;
}

bool confirmsAllByOneSync(const Medium& medium)
{
    return medium.oneSyncConfirmsAll && kernelReportsErrorsToSyncfs();
}

bool foldsCase(const Medium& medium, int folder)
{
    switch (medium.names) {
    case Names::Distinct:
        return false;
    case Names::Folded:
        return true;
    case Names::FolderFlag: {
        // A folder of its own may fold case (chattr +F), on a file system made to allow it.
        int flags = 0;
        return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    }
    case Names::Tried:
        break;
    }
    // What the driver or the server decides, found by trying: a file of the program's own (a
    // later save clears it, should the program be killed meanwhile), then the same name in
    // capitals.
    const QByteArray probe = systemName(ownName(::getpid(), QStringLiteral("tmp")));
    const int made = ::openat(folder, probe.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    ::close(made);
    const bool folds =
        ::faccessat(folder, probe.toUpper().constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(folder, probe.constData(), 0);
    return folds;
}

void sendOut(const Medium& medium)
{
    // sync() reports nothing; the device's cache is written all the same before it returns.
    if (!medium.syncsReachTheDevice)
        ::sync();
}

// --- What an error means, operation by operation

int lookUpError(int error, bool folderAnswers, QByteArrayView name)
{
    // A name the medium itself refuses: said invalid, or, by a medium that answers EIO to it
    // (fusefat from 0.3), a name with a character that FAT, NTFS and Windows forbid.
    if (!folderAnswers)
        return error;
    if (error == EINVAL || error == EILSEQ || (error == EIO && hasForbiddenCharacter(name)))
        return EILSEQ;
    return error;
}

int writeError(int fd, int error, qint64 size)
{
    // SFTP says a full disk as a mere failure, which sshfs gives as EIO.
    if (error == EIO) {
        const std::optional<qint64> free = freeSpace(fd);
        if (free && *free < size + 4096)
            return ENOSPC;
    }
    return error;
}

int renameError(int error, bool targetExisted)
{
    // The new contents stand beside under a name of the program's own, their folder there: a
    // name that is said not to exist, to be invalid, or not to be allowed when no file has it
    // yet (fusefat's answer; a sticky folder's is for a file), is one the medium refuses (a
    // character FAT or exFAT forbids).
    if (error == ENOENT || error == EINVAL || error == EILSEQ || (error == EPERM && !targetExisted))
        return EILSEQ;
    return error;
}

bool keepsNone(const Medium& medium, int error)
{
    // No modes or owners (FAT through fusefat), no extended attributes (FAT, many shares, whose
    // list of them a server may even answer with EIO).
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           (error == EIO && medium.shared);
}

bool makesNoUnnamedFile(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

bool meansGone(int error)
{
    switch (error) {
    case ENOTCONN: // a FUSE driver or a share's connection gone
    case ENODEV:
    case ENXIO:
    case EIO: // a stick pulled out under the kernel's own driver
    case ENOMEDIUM:
    case ESHUTDOWN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

} // namespace detail

std::optional<QString> mediumGone(const QString& folder)
{
    // Asked of the medium itself: its free space and the folder's listing, which no cache of the
    // kernel answers in its place (a folder's own attributes may be kept a while).
    const QByteArray name = systemName(folder);
    struct statvfs room
    {
    };
    int error = 0;
    if (::statvfs(name.constData(), &room) != 0) {
        error = errno;
    } else if (DIR* const listing = ::opendir(name.constData())) {
        ::closedir(listing);
        return std::nullopt;
    } else {
        error = errno;
    }
    if (detail::meansGone(error))
        return systemReason(error);
    return std::nullopt;
}

} // namespace contour
