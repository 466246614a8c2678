// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// How a file is saved on Linux: new contents written beside it, confirmed by the system and
// renamed over it, the folder then synced; or, where a replacement would change what the file
// is, written in place.

#include "contour/FileWrite.h"

#include "contour/FileWrite_p.h"
#include "contour/FileWrite_unix_p.h"
#include "contour/Mounts.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/falloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace contour {

namespace detail {

Target::Target(const QString& path)
{
    const QString file = PathWalk::toFile(path);
    folderPath = absoluteFolder(file);
    const QString fileName = file.sliced(file.lastIndexOf(u'/') + 1);
    name = systemName(fileName);
    this->path = systemName(file);
    folder = Folder::open(folderPath);
    if (!folder) {
        folderError = errno;
        return;
    }
    take(folder->look(fileName));
}

Target::Target(std::shared_ptr<const Folder> in, const QString& fileName, const Look& look)
    : folder(std::move(in)), folderPath(folder->path()), name(systemName(fileName)),
      path(folder->systemPath() + '/' + name)
{
    take(look);
}

void Target::take(const Look& look)
{
    if (look.exists() && !look.link) {
        exists = true;
        info = look.info;
        return;
    }
    if (!look.link) {
        lookError = look.error == ENOENT ? 0 : look.error;
        return;
    }
    // A link still: one that loops, which looking through it says.
    if (::fstatat(folderFd(), name.constData(), &info, 0) == 0)
        exists = true;
    else if (errno != ENOENT)
        lookError = errno;
}

const Medium& Target::medium() const
{
    return folder->medium();
}

QString sentence(const QString& reason)
{
    return reason + u'.';
}

int writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

namespace {

// The signals that end a program that does not catch them, as a user, a terminal or a departed
// reader sends them.
sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&set, signal);
    return set;
}

// While a file is written over in place, the signals that would end the program wait, so that a
// second Ctrl+C ends it once the file is whole. The writer's own threads never take them.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        const sigset_t ending = endingSignals();
        pthread_sigmask(SIG_BLOCK, &ending, &earlier_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &earlier_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t earlier_{};
};

enum class Way
{
    Replace,
    InPlace
};

// How the target can be saved; a refusal when it cannot be. Whether files can be made in its
// folder is asked once a group (known).
std::optional<WriteResult> chooseWay(Target& target, Way& way, KnownFolders* known)
{
    if (!target.folder) { // the folder is missing, or cannot be looked at
        if (target.folderError == ENOENT)
            return WriteResult::refused(
                folderRefused(target.folderPath, systemReason(target.folderError)));
        return WriteResult::refused(cannotLook(systemReason(target.folderError)));
    }
    if (target.lookError != 0) { // a link loop, a folder that cannot be searched, a failing disk
        struct stat folder
        {
        };
        const int error =
            lookUpError(target.lookError, ::fstat(target.folderFd(), &folder) == 0, target.name);
        if (error == EILSEQ)
            return WriteResult::refused(sentence(systemReason(EILSEQ)));
        return WriteResult::refused(cannotLook(systemReason(error)));
    }
    if (target.exists && !S_ISREG(target.info.st_mode))
        return WriteResult::refused(notRegular());
    int folderError = 0;
    const FileKey folderKey = target.folder->key();
    if (known && known->writable.contains(folderKey)) {
        folderError = known->writable.value(folderKey);
    } else {
        folderError = ::faccessat(target.folderFd(), ".", W_OK, 0) == 0 ? 0 : errno;
        if (known)
            known->writable.insert(folderKey, folderError);
    }
    if (!target.exists) {
        if (folderError != 0)
            return WriteResult::refused(
                folderRefused(target.folderPath, systemReason(folderError)));
        way = Way::Replace;
        return std::nullopt;
    }
    if (::faccessat(target.folderFd(), target.name.constData(), W_OK, 0) != 0) {
        const int error = errno;
        if (folderError != 0)
            return WriteResult::refused(
                folderRefused(target.folderPath, systemReason(folderError)));
        return WriteResult::refused(existingRefused(systemReason(error)));
    }
    way = folderError == 0 && target.info.st_nlink == 1 ? Way::Replace : Way::InPlace;
    return std::nullopt;
}

// --- Replacing

// The new contents written beside the target, not yet confirmed. Nothing when the target must be
// written in place instead, and a refusal when it cannot be saved.
struct Prepared
{
    Replacement replacement;
    std::optional<WriteResult> refusal;
    bool inPlace = false;
};

Prepared prepareReplacement(const Target& target, const QByteArray& bytes)
{
    Prepared prepared;
    Replacement& made = prepared.replacement;
    if (const int error = createBeside(target, made)) {
        if (target.exists && (error == EACCES || error == EPERM))
            prepared.inPlace = true;
        else
            prepared.refusal =
                WriteResult::refused(folderRefused(target.folderPath, systemReason(error)));
        return prepared;
    }
    // What the replacement could not keep, writing in place keeps.
    if (target.exists && !keepIdentity(target, made.fd, made.made)) {
        discarded(made, QString());
        prepared.inPlace = true;
        return prepared;
    }
    if (const int error = writeAll(made.fd, bytes)) {
        prepared.refusal = WriteResult::refused(
            discarded(made, sentence(systemReason(writeError(made.fd, error, bytes.size())))));
        return prepared;
    }
    made.size = bytes.size();
    return prepared;
}

// --- Writing in place

// Room for the new contents before anything is written over: the process's file-size limit,
// then the space itself, reserved where the file system can, else looked up.
std::optional<QString> makeRoom(int fd, qint64 size, qint64 earlierSize)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(size) > limit.rlim_cur)
        return sentence(systemReason(EFBIG));
    if (size <= earlierSize)
        return std::nullopt;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return std::nullopt;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return sentence(systemReason(errno));
    const std::optional<qint64> free = freeSpace(fd);
    // One block more than the growth: the last block of the earlier contents may be full.
    if (free && *free < size - earlierSize + 4096)
        return sentence(systemReason(ENOSPC));
    return std::nullopt;
}

// Empties the file and writes it over, so that it keeps its inode, its other names, its owner,
// group, mode and attributes.
WriteResult writeInPlace(const Target& target, const QByteArray& bytes, SaveGate* gate)
{
    const int fd = ::openat(target.folderFd(), target.name.constData(),
                            O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WriteResult::refused(existingRefused(systemReason(errno)));
    const auto fail = [fd](const QString& reason) {
        ::close(fd);
        return WriteResult::refused(reason);
    };
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return fail(sentence(systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(notRegular());
    if (const auto refused = makeRoom(fd, bytes.size(), info.st_size))
        return fail(*refused);

    const auto damaged = [&fail](int error) {
        WriteResult result = fail(incomplete(systemReason(error)));
        result.inPlace = true;
        return result;
    };
    if (gate && !gate->enter())
        return fail(abandoned());
    const SignalsHeld untilWhole;
    // Written over from the start, then cut to its new length: emptying it first would also give
    // back the space just reserved.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nothing written yet leaves the file as it was.
            const int error = n < 0 ? errno : EIO;
            return done == 0 ? fail(sentence(systemReason(error))) : damaged(error);
        }
        done += n;
    }
    if (::ftruncate(fd, bytes.size()) != 0)
        return damaged(errno);
    if (const int error = syncFile(fd))
        return damaged(error);
    sendOut(target.medium());
    WriteResult result = ::close(fd) == 0
                             ? WriteResult::written()
                             : WriteResult::unconfirmed(placedNotConfirmed(systemReason(errno)));
    result.inPlace = true;
    result.device = quint64(info.st_dev);
    result.index = quint64(info.st_ino);
    return result;
}

} // namespace

std::optional<WriteResult> begin(Target& target, const QByteArray& bytes, Replacement& made,
                                 KnownFolders* known, SaveGate* gate)
{
    Way way = Way::Replace;
    if (auto refusal = chooseWay(target, way, known))
        return refusal;
    if (way == Way::Replace) {
        const FileKey folder = target.folder->key();
        if (!known || !known->cleared.contains(folder)) {
            clearLeftovers(*target.folder);
            if (known)
                known->cleared.insert(folder);
        }
        Prepared prepared = prepareReplacement(target, bytes);
        if (prepared.refusal)
            return prepared.refusal;
        if (!prepared.inPlace) {
            made = prepared.replacement;
            return std::nullopt;
        }
    }
    return writeInPlace(target, bytes, gate);
}

std::optional<WriteResult> place(const Target& target, Replacement& made)
{
    // Where the driver's rename refuses a taken name, FUSE moves the earlier file aside first
    // while it is open; closed right after, it goes.
    int earlier = -1;
    if (target.exists && !target.medium().renameReplaces)
        earlier = ::openat(target.folderFd(), target.name.constData(),
                           O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    std::optional<QString> refusal = renameOver(target, made);
    if (earlier >= 0)
        ::close(earlier);
    if (refusal)
        return WriteResult::refused(discarded(made, *refusal));
    return std::nullopt;
}

WriteResult finishPlaced(Replacement& made, int folderError)
{
    const int closed = ::close(made.fd) == 0 ? 0 : errno;
    made.fd = -1;
    WriteResult result = WriteResult::written();
    if (folderError != 0)
        result = WriteResult::unconfirmed(placedNotConfirmed(systemReason(folderError)));
    else if (closed != 0)
        result = WriteResult::unconfirmed(placedNotConfirmed(systemReason(closed)));
    result.device = quint64(made.made.st_dev);
    result.index = quint64(made.made.st_ino);
    return result;
}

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
int syncFolder(int folder, int fileOnIt)
{
    int error = 0;
    if (folder >= 0) {
        while (::fsync(folder) != 0 && (error = errno) == EINTR)
            error = 0;
        if (error != EINVAL && error != EBADF)
            return error;
    }
    return ::syncfs(fileOnIt) == 0 ? 0 : errno;
}

std::optional<qint64> freeSpace(int fd)
{
    struct statvfs room
    {
    };
    // A file system that gives no size (fusefat, some shares) says nothing of its free space.
    if (::fstatvfs(fd, &room) != 0 || room.f_blocks == 0)
        return std::nullopt;
    const qint64 unit = qint64(room.f_frsize ? room.f_frsize : room.f_bsize);
    return qint64(room.f_bavail) * unit;
}

std::optional<std::thread> startThread(std::function<void()> work)
{
    const sigset_t ending = endingSignals();
    sigset_t earlier;
    pthread_sigmask(SIG_BLOCK, &ending, &earlier); // what the thread inherits
    std::optional<std::thread> started;
    try {
        started.emplace(std::move(work));
    } catch (const std::system_error&) {
        // No thread to be had (a process limit, a container's pids.max).
    }
    pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    return started;
}

WriteResult writeFile(const QString& path, const QByteArray& bytes,
                      const std::function<void()>& /* whileWaiting: nothing here waits */,
                      SaveGate* gate)
{
    Target target(path);
    Replacement made;
    if (auto ended = begin(target, bytes, made, nullptr, gate))
        return *ended;
    if (const int error = syncFile(made.fd))
        return WriteResult::refused(
            discarded(made, notConfirmed(systemReason(writeError(made.fd, error, bytes.size())))));
    // Where the driver's syncs stop at the device's cache, the new contents reach the device
    // before they take the earlier file's place, and the new name before it is told.
    sendOut(target.medium());
    if (gate && !gate->enter())
        return WriteResult::refused(discarded(made, abandoned()));
    if (auto refusal = place(target, made))
        return *refusal;
    WriteResult result = finishPlaced(made, syncFolder(target.folderFd(), made.fd));
    sendOut(target.medium());
    return result;
}

} // namespace detail

void refuseFileSizeSignal()
{
    struct sigaction current
    {
    };
    // A handler someone installed is theirs to keep.
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace contour
