// SPDX-License-Identifier: GPL-3.0-or-later

#include "contour/FileWrite.h"

#include "contour/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace contour {

namespace {

// The file a path leads to once its symbolic links are followed, even if that file does not
// exist yet; the path itself for a loop, which opening it then reports.
QString followLinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QString sentence(const QString& reason)
{
    return reason + u'.';
}

QString notRegular()
{
    return QStringLiteral("ce n'est pas un fichier ordinaire.");
}

struct Attempt
{
    enum Result
    {
        Done,
        Failed,
        WriteInPlace // the replacement cannot keep the file what it was
    };
    Result result = Failed;
    QString reason;

    static Attempt done() { return {Done, {}}; }
    static Attempt inPlace() { return {WriteInPlace, {}}; }
    static Attempt failed(QString reason) { return {Failed, std::move(reason)}; }
};

#ifdef Q_OS_UNIX
using FileInfo = struct stat;
#else
using FileInfo = int;
#endif

// The new contents beside the file, renamed over it once whole: the earlier file stays as it was
// until then.
Attempt replace(const QString& target, const QByteArray& bytes, const FileInfo* existing)
{
    QSaveFile file(target);
    // The system's error number, when the failing call left one, says why in French.
    const auto why = [&file] {
        const int error = errno;
        if (error != 0)
            return sentence(systemReason(error));
        if (file.error() != QFileDevice::NoError)
            return sentence(file.errorString());
        return u"l'écriture est restée incomplète."_qs;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        if (existing && (errno == EACCES || errno == EPERM))
            return Attempt::inPlace();
        return Attempt::failed(why());
    }
#ifdef Q_OS_UNIX
    if (existing) {
        // Owner first: changing it clears the set-id bits that the mode then puts back.
        struct stat made
        {
        };
        const bool sameOwner = ::fstat(file.handle(), &made) == 0 &&
                               made.st_uid == existing->st_uid && made.st_gid == existing->st_gid;
        if ((!sameOwner && ::fchown(file.handle(), existing->st_uid, existing->st_gid) != 0) ||
            ::fchmod(file.handle(), existing->st_mode & 07777) != 0) {
            file.cancelWriting();
            return Attempt::inPlace();
        }
    }
#else
    Q_UNUSED(existing);
#endif
    errno = 0;
    // A write cut short (a full disk, a file-size limit) may show only when the data is flushed:
    // the size on disk is checked before the earlier file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size() ||
        !file.commit()) {
        const QString reason = why();
        file.cancelWriting();
        return Attempt::failed(reason);
    }
    return Attempt::done();
}

#ifdef Q_OS_UNIX

// A write in place that stopped after its first byte.
QString incomplete(int error)
{
    return QStringLiteral("%1 ; le fichier, écrit sur place, peut être incomplet.")
        .arg(systemReason(error));
}

// Room for the new contents before anything is written over: the process's file-size limit,
// then the space itself, reserved where the file system can, else looked up.
std::optional<QString> makeRoom(int fd, const QString& target, qint64 size, qint64 earlierSize)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(size) > limit.rlim_cur)
        return sentence(systemReason(EFBIG));
    if (size <= earlierSize)
        return std::nullopt;
#ifdef Q_OS_LINUX
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return std::nullopt;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return sentence(systemReason(errno));
#else
    Q_UNUSED(fd);
#endif
    const QStorageInfo volume(QFileInfo(target).absolutePath());
    // One block more than the growth: the last block of the earlier contents may be full.
    const qint64 needed = size - earlierSize + qMax(volume.blockSize(), 4096);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed)
        return sentence(systemReason(ENOSPC));
    return std::nullopt;
}

// Empties the file and writes it over, so that it keeps its inode, its other names, its owner,
// group and mode.
Attempt writeInPlace(const QString& target, const QByteArray& bytes)
{
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Attempt::failed(QStringLiteral("le fichier existant ne peut pas être remplacé : %1.")
                                   .arg(systemReason(errno)));
    const auto fail = [fd](const QString& reason) {
        ::close(fd);
        return Attempt::failed(reason);
    };
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return fail(sentence(systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(notRegular());
    if (const auto refused = makeRoom(fd, target, bytes.size(), info.st_size))
        return fail(*refused);

    const auto damaged = [&fail](int error) {
        return fail(incomplete(error));
    };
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
    if (::fsync(fd) != 0 && errno != EINVAL)
        return damaged(errno);
    if (::close(fd) != 0)
        return Attempt::failed(incomplete(errno));
    return Attempt::done();
}

#endif

} // namespace

std::optional<QString> writeKeepingIdentity(const QString& path, const QByteArray& bytes)
{
    const QString target = followLinks(path);
    Attempt attempt;
    // A target that is not a regular file is never written: a replacement would be renamed over
    // a device.
#ifdef Q_OS_UNIX
    const QByteArray targetName = QFile::encodeName(target);
    const QString folder = QFileInfo(target).absolutePath();
    struct stat existing
    {
    };
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return notRegular();
    const bool folderWritable = ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    const int folderError = errno;
    const auto folderRefused = [&] {
        return QStringLiteral("impossible d'écrire dans le dossier « %1 » : %2.")
            .arg(QDir::toNativeSeparators(folder), systemReason(folderError));
    };
    if (!exists) {
        if (!folderWritable)
            return folderRefused();
        attempt = replace(target, bytes, nullptr);
    } else if (::access(targetName.constData(), W_OK) != 0) {
        if (!folderWritable)
            return folderRefused();
        return QStringLiteral("le fichier existant ne peut pas être remplacé : %1.")
            .arg(systemReason(errno));
    } else {
        if (folderWritable && existing.st_nlink == 1)
            attempt = replace(target, bytes, &existing);
        if (attempt.result == Attempt::WriteInPlace || !folderWritable || existing.st_nlink != 1)
            attempt = writeInPlace(target, bytes);
    }
#else
    if (const QFileInfo info(target); info.exists() && !info.isFile())
        return notRegular();
    attempt = replace(target, bytes, nullptr);
#endif
    if (attempt.result == Attempt::Done)
        return std::nullopt;
    return attempt.reason;
}

} // namespace contour
