// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The temporary files of Linux saves. Each belongs to its run: unnamed until it takes the
// target's place where the file system allows it, else under a name with a random part that no
// other run can have; locked while it is open; renamed only while its name still leads to it; and
// cleared by another run only when it is sure to be left over.

#include "contour/FileWrite_unix_p.h"

#include "contour/FileWrite_p.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace contour::detail {

namespace {

// How old a leftover must be before it is cleared where locks may be seen only by the machine
// that took them (NFS with local_lock or nolock, some FUSE file systems): a day, far more than any
// save waits for its flush, and far more than the clocks of two machines differ.
constexpr std::time_t kSureToBeLeftOver = 24 * 60 * 60;

bool sameFile(const struct stat& a, dev_t device, ino_t inode)
{
    return a.st_dev == device && a.st_ino == inode;
}

// Whether the name still leads to the run's own file.
bool namesOwnFile(const Replacement& made)
{
    struct stat named
    {
    };
    return !made.temporary.isEmpty() && ::lstat(made.temporary.constData(), &named) == 0 &&
           sameFile(named, made.device, made.inode);
}

QByteArray freshName(const Target& target)
{
    static const pid_t self = ::getpid();
    return systemName(besideName(target.folder, self, u"tmp"_s));
}

bool learnIdentity(Replacement& made)
{
    struct stat opened
    {
    };
    if (::fstat(made.fd, &opened) != 0)
        return false;
    made.device = opened.st_dev;
    made.inode = opened.st_ino;
    return true;
}

// A file without a name in the target's folder; an error number, or -1 where the file system
// does not make such files.
int createUnnamed(const Target& target, Replacement& made, mode_t mode)
{
    made.fd = ::open(target.folderName.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (made.fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS ? -1
                                                                                            : errno;
    // Nothing can reach it before it is named; locked, it stays out of reach once named.
    ::flock(made.fd, LOCK_EX | LOCK_NB);
    if (!learnIdentity(made)) {
        const int error = errno;
        ::close(made.fd);
        made.fd = -1;
        return error;
    }
    return 0;
}

int createNamed(const Target& target, Replacement& made, mode_t mode)
{
    for (int tries = 0; tries < 100; ++tries) {
        made.temporary = freshName(target);
        made.fd = ::open(made.temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
        if (made.fd < 0) {
            if (errno == EEXIST)
                continue;
            made.temporary.clear();
            return errno;
        }
        if (!learnIdentity(made)) {
            const int error = errno;
            discarded(made, QString());
            return error;
        }
        // Between its creation and its lock, a run clearing the folder may have taken it: then
        // it is that run's to remove, and this one makes another.
        const bool locked = ::flock(made.fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked || errno != EWOULDBLOCK) && namesOwnFile(made))
            return 0; // where locks are not offered, no run clears it
        discarded(made, QString());
    }
    return EEXIST;
}

} // namespace

int createBeside(const Target& target, Replacement& made)
{
    const mode_t mode = target.exists ? 0600 : 0666;
    const int unnamed = createUnnamed(target, made, mode);
    return unnamed >= 0 ? unnamed : createNamed(target, made, mode);
}

std::optional<QString> renameOver(const Target& target, Replacement& made)
{
    if (made.temporary.isEmpty()) {
        // Named just before it takes the target's place: linkat has no way to replace a name.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(made.fd);
        for (int tries = 0; made.temporary.isEmpty(); ++tries) {
            const QByteArray name = freshName(target);
            int linked =
                ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) // no /proc: what the file is, by its descriptor
                linked = ::linkat(made.fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
            if (linked == 0)
                made.temporary = name;
            else if (errno != EEXIST || tries == 100)
                return sentence(systemReason(errno));
        }
    }
    if (!namesOwnFile(made)) {
        made.temporary.clear(); // another program's now, if it is anything
        return u"un autre programme a pris la place du fichier temporaire."_s;
    }
    if (::rename(made.temporary.constData(), target.name.constData()) != 0) {
        // The new contents stand beside under a name of the program's own, their folder there:
        // a name that is said not to exist, to be invalid, or not to be allowed when no file has
        // it yet, is one the medium refuses (a character FAT or exFAT forbids).
        const int error = errno;
        if (error == ENOENT || error == EINVAL || error == EILSEQ ||
            (error == EPERM && !target.exists)) // fusefat's answer; a sticky folder's is for a file
            return sentence(systemReason(EILSEQ));
        return sentence(systemReason(error));
    }
    made.temporary.clear();
    return std::nullopt;
}

QString discarded(Replacement& made, const QString& reason)
{
    QString told = reason;
    if (namesOwnFile(made) && ::unlink(made.temporary.constData()) != 0 && errno != ENOENT)
        told = withLeftover(reason, fromSystemName(made.temporary), systemReason(errno));
    ::close(made.fd);
    made.fd = -1;
    made.temporary.clear();
    return told;
}

void clearLeftovers(const QByteArray& folder)
{
    DIR* const dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isLeftoverName(QString::fromLatin1(entry->d_name)))
            continue;
        // Open for writing: NFS takes a lock only on such a file.
        const int fd = ::openat(dirFd, entry->d_name,
                                O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened
        {
        }, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            (locksSeenByEveryRun(fd) || now - opened.st_mtime >= kSureToBeLeftOver) &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, opened.st_dev, opened.st_ino))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace contour::detail
