// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Drives.h"

#include "contour/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace window {

namespace {

// Roots are kept in Qt's form: "/" and mount paths on Unix, "C:/" on Windows, where names do not
// tell capitals from small letters.
constexpr Qt::CaseSensitivity kNameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

bool isUnder(const QString& folder, const QString& root)
{
    if (root.endsWith(u'/')) // "/" or a drive's root, "C:/"
        return folder.startsWith(root, kNameCase) ||
               folder.compare(root.chopped(1), kNameCase) == 0;
    return folder.compare(root, kNameCase) == 0 || folder.startsWith(root + u'/', kNameCase);
}

#ifndef Q_OS_WIN
bool backedByStorage(const QStorageInfo& volume)
{
    static const QSet<QByteArray> network = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                             "fuse.sshfs", "9p",   "afs",  "ceph", "glusterfs"};
    return volume.device().startsWith("/dev/") || network.contains(volume.fileSystemType());
}
#endif

} // namespace

Drives::Drives(QList<Drive> drives, const QString& startFolder)
    : drives_(std::move(drives)), startFolder_(QDir::cleanPath(startFolder))
{
}

Drives Drives::fromSystem(const QString& startFolder)
{
    const QString start = QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath());
    QList<Drive> drives;
#ifdef Q_OS_WIN
    // Every drive letter, ready or not: choosing one that is not ready says so.
    for (const QFileInfo& drive : QDir::drives()) {
        const QString root = drive.absoluteFilePath(); // "C:/"
        const QStorageInfo volume(root);
        drives.append({root, volume.isValid() && volume.isReady() ? volume.name() : QString()});
    }
    // A file opened from a share by its name, "\\serveur\partage\…", has no drive letter: its
    // share stands as one.
    if (start.startsWith(u"//")) {
        const QStringList parts = start.sliced(2).split(u'/');
        if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
            drives.append({u"//"_qs + parts[0] + u'/' + parts[1], QString()});
    }
#else
    const QString startRoot = QStorageInfo(start).rootPath();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        if (root == u"/"_qs || root == startRoot || backedByStorage(volume))
            drives.append({root, volume.name()});
    }
    if (std::none_of(drives.begin(), drives.end(),
                     [](const Drive& d) { return d.root == u"/"_qs; }))
        drives.prepend({u"/"_qs, QString()});
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
#endif
    return Drives(drives, start);
}

QString Drives::driveOf(const QString& folder) const
{
    QString best;
    for (const Drive& drive : drives_) {
        if (isUnder(folder, drive.root) && drive.root.size() > best.size())
            best = drive.root;
    }
    return best;
}

QString Drives::currentFolder(const QString& drive) const
{
    return driveOf(startFolder_) == drive ? startFolder_ : drive;
}

QString fromSystemPath(const QString& path)
{
#ifdef Q_OS_WIN
    QString qt = QDir::fromNativeSeparators(path);
    if (qt.startsWith(u"//?/UNC/", Qt::CaseInsensitive))
        qt = u"//"_qs + qt.sliced(8);
    else if (qt.startsWith(u"//?/"))
        qt = qt.sliced(4);
    return qt;
#else
    return path;
#endif
}

QString driveText(const Drives::Drive& drive)
{
#ifdef Q_OS_WIN
    // "C:", as Windows names its drives.
    const QString name = drive.root.endsWith(u":/") ? drive.root.chopped(1).toUpper()
                                                    : QDir::toNativeSeparators(drive.root);
#else
    const QString name = drive.root;
#endif
    return drive.label.isEmpty() ? name : name + u" ["_qs + drive.label + u"]"_qs;
}

bool isRegularFile(const QString& path, QString* reason)
{
    bool regular = false;
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    const bool found = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    const int error = errno;
    regular = found && S_ISREG(info.st_mode);
    if (!found && reason)
        *reason = contour::systemReason(error);
#else
    const QFileInfo info(path);
    const bool found = info.exists();
    regular = info.isFile();
    if (!found && reason)
        *reason = contour::systemReason(ENOENT);
#endif
    if (found && !regular && reason)
        *reason = u"ce n'est pas un fichier ordinaire"_qs;
    return regular;
}

bool canList(const QString& folder, QString* reason)
{
#ifdef Q_OS_UNIX
    // QDir lists an unreadable folder as an empty one; opendir says why it cannot.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir) {
        ::closedir(dir);
        return true;
    }
    if (reason)
        *reason = contour::systemReason(errno);
    return false;
#else
    const QFileInfo info(folder);
    if (info.isDir() && info.isReadable())
        return true;
    if (reason)
        *reason = contour::systemReason(!info.exists() ? ENOENT : info.isDir() ? EACCES : ENOTDIR);
    return false;
#endif
}

} // namespace window
