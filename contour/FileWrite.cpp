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

#ifdef Q_OS_WIN
#include <QDeadlineTimer>

#include <windows.h>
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

#ifndef Q_OS_WIN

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
    const auto why = [] {
        const int error = errno;
        if (error != 0)
            return sentence(systemReason(error));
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

#endif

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

#ifdef Q_OS_WIN

QString windowsSentence(DWORD error)
{
    return sentence(windowsReason(error));
}

// Errors that another program causes while it has the file open (an editor, an antivirus scan,
// the search indexer, a sync client), and that end when it lets go.
bool heldByAnother(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || error == ERROR_DELETE_PENDING;
}

// A name beside the target that nothing holds yet, for the new contents or the earlier file.
std::wstring besideName(const QString& folder, const wchar_t* kind, int attempt)
{
    return win32Path(QStringLiteral("%1/.varnel-%2-%3.%4")
                         .arg(folder)
                         .arg(GetCurrentProcessId())
                         .arg(attempt)
                         .arg(QString::fromWCharArray(kind)));
}

// Access denied on a file that is not read-only: held open by another program, or refused by
// its permissions. Opening it for deletion with every sharing tells the two apart.
DWORD whyDenied(const std::wstring& target)
{
    const HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(probe);
    return ERROR_SHARING_VIOLATION;
}

// The new contents are written beside the file, then take its place with ReplaceFileW, which
// keeps the earlier file's attributes, security descriptor, creation time and short name; where
// the file system refuses that, and for a new file, they are renamed over it. A file that another
// program holds is tried again for about two seconds. Whatever fails, the earlier file stays
// whole and nothing is left beside it.
Attempt writeOnWindows(const QString& target, const QByteArray& bytes,
                       const std::function<void()>& whileWaiting)
{
    const std::wstring targetName = win32Path(target);
    const QString folder = QFileInfo(target).absolutePath();
    WIN32_FILE_ATTRIBUTE_DATA earlier{};
    const bool exists =
        GetFileAttributesExW(targetName.c_str(), GetFileExInfoStandard, &earlier) != 0;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return Attempt::failed(windowsSentence(GetLastError()));
    if (exists && (earlier.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Attempt::failed(notRegular());
    if (exists && (earlier.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return Attempt::failed(QStringLiteral("le fichier existant ne peut pas être remplacé : %1.")
                                   .arg(windowsReason(ERROR_ACCESS_DENIED)));
    // The new contents carry the earlier file's attributes from the start, whichever way they
    // take its place.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = exists && (earlier.dwFileAttributes & kKept)
                                 ? earlier.dwFileAttributes & kKept
                                 : FILE_ATTRIBUTE_NORMAL;

    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = besideName(folder, L"tmp", attempt);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                           nullptr);
        const DWORD error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && (error != ERROR_FILE_EXISTS || attempt == 100))
            return Attempt::failed(
                QStringLiteral("impossible d'écrire dans le dossier « %1 » : %2.")
                    .arg(QDir::toNativeSeparators(folder), windowsReason(error)));
    }
    const auto discard = [&temporary](const QString& reason) {
        DeleteFileW(temporary.c_str());
        return Attempt::failed(reason);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
            CloseHandle(file);
            return discard(windowsSentence(error));
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return discard(windowsSentence(error));
    }
    CloseHandle(file);

    // With a backup name, a replacement that fails half-way leaves the earlier file under one of
    // its two names, never under none. A new file needs none.
    std::wstring backup;
    if (exists) {
        int attempt = 0;
        do
            backup = besideName(folder, L"bak", attempt);
        while (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES && ++attempt <= 100);
    }
    const auto rename = [&] {
        return MoveFileExW(temporary.c_str(), targetName.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? DWORD(ERROR_SUCCESS)
                   : GetLastError();
    };
    const auto takePlace = [&]() -> DWORD {
        if (!exists)
            return rename();
        if (ReplaceFileW(targetName.c_str(), temporary.c_str(), backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            DeleteFileW(backup.c_str());
            return ERROR_SUCCESS;
        }
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            // The earlier file went to the backup name and the new one could not follow: the
            // earlier one comes back.
            MoveFileExW(backup.c_str(), targetName.c_str(), MOVEFILE_WRITE_THROUGH);
            return error;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_PARAMETER:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return rename(); // a file system that cannot replace
        default:
            return error;
        }
    };

    DWORD error = takePlace();
    if (error != ERROR_SUCCESS && heldByAnother(error)) {
        QDeadlineTimer deadline(2000);
        while (error != ERROR_SUCCESS && heldByAnother(error) && !deadline.hasExpired()) {
            if (whileWaiting)
                whileWaiting();
            Sleep(50);
            error = takePlace();
        }
    }
    if (error == ERROR_SUCCESS)
        return Attempt::done();
    if (error == ERROR_ACCESS_DENIED && exists)
        error = whyDenied(targetName);
    return discard(windowsSentence(error));
}

#endif

} // namespace

std::optional<QString> writeKeepingIdentity(const QString& path, const QByteArray& bytes,
                                            const std::function<void()>& whileWaiting)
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
    Q_UNUSED(whileWaiting);
#elif defined(Q_OS_WIN)
    attempt = writeOnWindows(target, bytes, whileWaiting);
#else
    Q_UNUSED(whileWaiting);
    if (const QFileInfo info(target); info.exists() && !info.isFile())
        return notRegular();
    attempt = replace(target, bytes, nullptr);
#endif
    if (attempt.result == Attempt::Done)
        return std::nullopt;
    return attempt.reason;
}

} // namespace contour
