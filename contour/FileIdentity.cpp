// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/FileIdentity.h"

#include "contour/FileWrite_p.h"
#include "contour/Mounts.h"
#include "contour/SystemName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "contour/SystemError.h"

#include <windows.h>
#else
#include "contour/FileWrite_unix_p.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace contour {

namespace {

#ifdef Q_OS_WIN

// The volume and index of an existing file or folder; nothing when it cannot be opened.
QString existingKey(const QString& path)
{
    const HANDLE handle = CreateFileW(win32Path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(info.dwVolumeSerialNumber)
        .arg(info.nFileIndexHigh)
        .arg(info.nFileIndexLow);
}

// A name as Windows compares names: by the system's own upper-case table, not by language.
QString comparedName(const QString& name)
{
    std::wstring wide = name.toStdWString();
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                   int(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return name.toUpper();
    std::wstring upper(size_t(size), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), int(wide.size()),
                  upper.data(), size, nullptr, nullptr, 0);
    return QString::fromStdWString(upper);
}

#else

QString existingKey(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(systemName(path).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
}

QString comparedName(const QString& name)
{
    return name;
}

#endif

} // namespace

QString fileIdentity(const QString& path)
{
    if (QString key = existingKey(path); !key.isEmpty())
        return key;
    const QString target = PathWalk::toFile(path);
    const QString folderPath = absoluteFolder(target);
    QString folder = existingKey(folderPath);
    if (folder.isEmpty())
        folder = comparedName(QFileInfo(folderPath).canonicalFilePath());
    if (folder.isEmpty())
        folder = comparedName(QDir::cleanPath(folderPath));
    return folder + u'/' + comparedName(QFileInfo(target).fileName());
}

#ifdef Q_OS_WIN

bool foldsCase(const QString&)
{
    return true;
}

QString nameIdentity(const QString& path, bool)
{
    const QFileInfo info(path);
    QString folder = existingKey(info.absolutePath());
    if (folder.isEmpty())
        folder = comparedName(QDir::cleanPath(info.absolutePath()));
    return folder + u'/' + comparedName(info.fileName());
}

#else

bool foldsCase(const QString& folder)
{
    const int fd = ::open(systemName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statfs system
    {
    };
    const unsigned long type =
        ::fstatfs(fd, &system) == 0 ? static_cast<unsigned long>(system.f_type) : 0;
    bool folds = false;
    switch (type) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        folds = true;
        break;
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: {
        // A folder of its own may fold case (chattr +F), on a file system made to allow it.
        int flags = 0;
        folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
        break;
    }
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
        break;
    default: {
        // Behind a driver that looks names up in its own listing, the server may fold case
        // unseen: names are compared as if it did, which at worst refuses a file that could have
        // been written beside another.
        if (detail::looksUpInItsOwnListing(fd)) {
            folds = true;
            break;
        }
        // What the medium's driver or a share's server decides, found by trying: a name of the
        // program's own (a later save clears it, should the program be killed meanwhile), then
        // the same in capitals.
        const QByteArray probe =
            QStringLiteral(".varnel-%1-%2.tmp")
                .arg(::getpid())
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'))
                .toLatin1();
        const int made = ::openat(fd, probe.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made >= 0) {
            ::close(made);
            folds = ::faccessat(fd, probe.toUpper().constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
            ::unlinkat(fd, probe.constData(), 0);
        }
        break;
    }
    }
    ::close(fd);
    return folds;
}

QString nameIdentity(const QString& path, bool folds)
{
    const QFileInfo info(path);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absolutePath());
    struct stat where
    {
    };
    const qulonglong device =
        ::stat(systemName(folder).constData(), &where) == 0 ? where.st_dev : 0;
    const QString name = folder + u'/' + info.fileName();
    return QString::number(device) + u':' + (folds ? name.toCaseFolded() : name);
}

#endif

QString nameOnDisk(const QString& path)
{
#ifdef Q_OS_WIN
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList parts = absolute.split(u'/');
    // The root stays as given: "C:" or "//serveur/partage".
    qsizetype first = 1;
    if (absolute.startsWith(u"//"))
        first = qMin<qsizetype>(4, parts.size());
    QString done = parts.mid(0, first).join(u'/');
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString next = done + u'/' + parts.at(i);
        WIN32_FIND_DATAW found{};
        const HANDLE search = parts.at(i).contains(u'*') || parts.at(i).contains(u'?')
                                  ? INVALID_HANDLE_VALUE
                                  : FindFirstFileW(win32Path(next).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) // the rest does not exist: as given
            return done + u'/' + parts.mid(i).join(u'/');
        FindClose(search);
        done += u'/' + QString::fromWCharArray(found.cFileName);
    }
    return done;
#else
    return path;
#endif
}

} // namespace contour
