// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The temporary files of Linux saves. Each belongs to its run: unnamed until it takes the
// target's place where the file system allows it, else under a name with a random part that no
// other run can have; locked while it is open; renamed only while its name still leads to it; and
// cleared by another run only when it is sure to be left over.

#include "contour/FileWrite_unix_p.h"

#include "contour/FileWrite_p.h"
#include "contour/Folder.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int folderOf(const Replacement& made)
{
    return made.folder ? made.folder->descriptor() : AT_FDCWD;
}

// Whether the name still leads to the run's own file; its size then in named.
bool namesOwnFile(const Replacement& made, struct stat& named)
{
    return !made.temporary.isEmpty() &&
           ::fstatat(folderOf(made), made.temporary.constData(), &named, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           sameFile(named, made.made);
}

bool namesOwnFile(const Replacement& made)
{
    struct stat named
    {
    };
    return namesOwnFile(made, named);
}

QByteArray freshName()
{
    static const pid_t self = ::getpid();
    return systemName(ownName(self, u"tmp"_s));
}

// A file without a name in the target's folder; an error number, or -1 where the file system
// does not make such files.
int createUnnamed(const Target& target, Replacement& made, mode_t mode)
{
    if (!target.medium().unnamedFiles)
        return -1;
    made.fd = ::openat(target.folderFd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (made.fd < 0)
        return makesNoUnnamedFile(errno) ? -1 : errno;
    // Nothing can reach it before it is named; locked, it stays out of reach once named.
    ::flock(made.fd, LOCK_EX | LOCK_NB);
    if (::fstat(made.fd, &made.made) != 0) {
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
        made.temporary = freshName();
        made.fd = ::openat(target.folderFd(), made.temporary.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
        if (made.fd < 0) {
            if (errno == EEXIST)
                continue;
            made.temporary.clear();
            return errno;
        }
        if (::fstat(made.fd, &made.made) != 0) {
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
    made.folder = target.folder.get();
    // A file with a name is unreadable by others until it has the earlier file's owner and mode;
    // one without a name cannot be reached before it has them, and takes the mode at once.
    const mode_t earlier = target.info.st_mode & 07777;
    const int unnamed = createUnnamed(target, made, target.exists ? earlier : 0666);
    return unnamed >= 0 ? unnamed : createNamed(target, made, target.exists ? 0600 : 0666);
}

std::optional<QString> renameOver(const Target& target, Replacement& made)
{
    const int folder = target.folderFd();
    if (made.temporary.isEmpty()) {
        // Named just before it takes the target's place: linkat has no way to replace a name.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(made.fd);
        for (int tries = 0; made.temporary.isEmpty(); ++tries) {
            const QByteArray name = freshName();
            int linked =
                ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) // no /proc: what the file is, by its descriptor
                linked = ::linkat(made.fd, "", folder, name.constData(), AT_EMPTY_PATH);
            if (linked == 0)
                made.temporary = name;
            else if (errno != EEXIST || tries == 100)
                return sentence(systemReason(errno));
        }
    }
    // One look at the name: it still leads to the run's own file, and the whole of it.
    struct stat named
    {
    };
    if (!namesOwnFile(made, named)) {
        made.temporary.clear(); // another program's now, if it is anything
        return u"un autre programme a pris la place du fichier temporaire."_s;
    }
    if (named.st_size != made.size)
        return u"l'écriture est restée incomplète."_s;
    if (::renameat(folder, made.temporary.constData(), folder, target.name.constData()) != 0)
        return sentence(systemReason(renameError(errno, target.exists)));
    made.temporary.clear();
    return std::nullopt;
}

QString discarded(Replacement& made, const QString& reason)
{
    QString told = reason;
    if (namesOwnFile(made) && ::unlinkat(folderOf(made), made.temporary.constData(), 0) != 0 &&
        errno != ENOENT)
        told = withLeftover(reason,
                            (made.folder ? made.folder->path() + u'/' : QString()) +
                                fromSystemName(made.temporary),
                            systemReason(errno));
    ::close(made.fd);
    made.fd = -1;
    made.temporary.clear();
    return told;
}

void clearLeftovers(const Folder& folder)
{
    const int listed = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* const dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    const int dirFd = ::dirfd(dir);
    const bool atOnce = folder.medium().locksSeenByEveryRun;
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
            (atOnce || now - opened.st_mtime >= kSureToBeLeftOver) &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, opened))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace contour::detail
