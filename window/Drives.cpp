// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Drives.h"

#include "contour/Medium.h"
#include "contour/Mounts.h"
#include "contour/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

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
using Mount = contour::Mounts::Volume;

// What a user calls a drive: a local disk or a removable medium (a file system on a device,
// FUSE's own for exFAT and NTFS included, and fusefat's stick), or a network share, as the table
// of media knows them by their mount types. Not the system's own virtual file systems (they have
// no device); nor images of packages, which a device of their own (a loop device) holds
// read-only: snaps, Flatpak's and live systems' squashfs and erofs; nor the snaps' own mounts.
bool isDrive(const Mount& mount)
{
    static const QSet<QByteArray> packageImages = {"squashfs", "erofs", "cramfs"};
    if (packageImages.contains(mount.type) || mount.root.startsWith(u"/snap/"_s) ||
        mount.root.startsWith(u"/var/lib/snapd/"_s))
        return false;
    const contour::Medium* const medium = contour::mediumOfMountType(mount.type);
    return mount.source.startsWith("/dev/") || (medium && medium->drive);
}

// The volumes' names, from the links udev keeps in /dev/disk/by-label (device nodes, not the
// volumes): « \x20 » in a link's name is a space.
QHash<QByteArray, QString> volumeLabels()
{
    QHash<QByteArray, QString> labels;
    const QDir byLabel(u"/dev/disk/by-label"_s);
    for (const QFileInfo& link : byLabel.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        QByteArray name = QFile::encodeName(link.fileName());
        for (qsizetype at = name.indexOf("\\x"); at >= 0 && at + 3 < name.size();
             at = name.indexOf("\\x", at + 1))
            name.replace(at, 4, QByteArray(1, char(name.mid(at + 2, 2).toInt(nullptr, 16))));
        labels.insert(QFile::encodeName(link.canonicalFilePath()), QString::fromUtf8(name));
    }
    return labels;
}
#endif

// The longest root among those given that the path lies under.
QString longestRootOf(const QString& path, const QStringList& roots)
{
    QString best;
    for (const QString& root : roots) {
        if (isUnder(path, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

} // namespace

Drives::Drives(QList<Drive> drives, const QString& startFolder, QStringList mountPoints)
    : drives_(std::move(drives)), startFolder_(QDir::cleanPath(startFolder)),
      mountPoints_(std::move(mountPoints))
{
    if (mountPoints_.isEmpty()) {
        for (const Drive& drive : drives_)
            mountPoints_ << drive.root;
    }
}

Drives Drives::fromSystem(const QString& startFolder)
{
    const QString start = QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath());
#ifdef Q_OS_WIN
    QList<Drive> drives;
    // Every drive letter, ready or not: choosing one that is not ready says so. GetLogicalDrives
    // asks no drive anything.
    for (const QFileInfo& drive : QDir::drives())
        drives.append({drive.absoluteFilePath(), QString()}); // "C:/"
    // A file opened from a share by its name, "\\serveur\partage\…", has no drive letter: its
    // share stands as one.
    if (start.startsWith(u"//")) {
        const QStringList parts = start.sliced(2).split(u'/');
        if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
            drives.append({u"//"_s + parts[0] + u'/' + parts[1], QString()});
    }
    return Drives(drives, start);
#else
    // The table the volumes' workers read too: read once.
    return fromMounts(*contour::Mounts::now(), start);
#endif
}

#ifndef Q_OS_WIN
Drives Drives::fromMountTable(const QString& file, const QString& startFolder)
{
    return fromMounts(contour::Mounts::fromTable(file),
                      QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath()));
}

Drives Drives::fromMounts(const contour::Mounts& table, const QString& start)
{
    const std::vector<Mount>& mounts = table.all();
    QStringList mountPoints;
    for (const Mount& mount : mounts)
        mountPoints << mount.root;
    const QString startRoot = longestRootOf(start, mountPoints);
    // A mount point mounted over again shows its last file system. A file system shown a second
    // time elsewhere (a bind mount of a part of it, or of the whole at another place) is offered
    // once, where it was first mounted; the root and the start folder's are always offered.
    QHash<QString, Drive> byRoot;
    QSet<quint64> offered;
    for (const Mount& mount : mounts) {
        const bool again = mount.part != "/" || offered.contains(mount.device);
        if (mount.root == u"/"_s || mount.root == startRoot || (isDrive(mount) && !again)) {
            byRoot.insert(mount.root, {mount.root, QString(), mount.source});
            offered.insert(mount.device);
        } else {
            byRoot.remove(mount.root);
        }
    }
    if (!byRoot.contains(u"/"_s))
        byRoot.insert(u"/"_s, {u"/"_s, QString()});
    QList<Drive> drives = byRoot.values();
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return Drives(drives, start, mountPoints);
}
#endif

VolumeState lookAtVolume(const QString& root)
{
#ifdef Q_OS_WIN
    const QStorageInfo volume(root);
    return {volume.isValid() && volume.isReady(), volume.name()};
#else
    struct statvfs info
    {
    };
    return {::statvfs(QFile::encodeName(root).constData(), &info) == 0, std::nullopt};
#endif
}

void Drives::readLabels()
{
#ifndef Q_OS_WIN
    const QHash<QByteArray, QString> labels = volumeLabels();
    for (Drive& drive : drives_) {
        if (const auto found = labels.constFind(drive.source); found != labels.cend())
            drive.label = *found;
    }
#endif
}

void Drives::forget(const QString& root)
{
    drives_.removeIf([&root](const Drive& drive) { return drive.root == root; });
}

void Drives::setLabel(const QString& root, const QString& label)
{
    for (Drive& drive : drives_) {
        if (drive.root == root)
            drive.label = label;
    }
}

QString Drives::volumeOf(const QString& path) const
{
    const QString found = longestRootOf(path, mountPoints_);
    return found.isEmpty() ? driveOf(path) : found;
}

QString Drives::driveOf(const QString& folder) const
{
    QStringList roots;
    for (const Drive& drive : drives_)
        roots << drive.root;
    return longestRootOf(folder, roots);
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
        qt = u"//"_s + qt.sliced(8);
    else if (qt.startsWith(u"//?/"))
        qt = qt.sliced(4);
    return qt;
#else
    return path;
#endif
}

QString driveText(const Drives::Drive& drive, bool notAnswering)
{
#ifdef Q_OS_WIN
    // "C:", as Windows names its drives.
    const QString name = drive.root.endsWith(u":/") ? drive.root.chopped(1).toUpper()
                                                    : QDir::toNativeSeparators(drive.root);
#else
    const QString name = drive.root;
#endif
    const QString text = drive.label.isEmpty() ? name : name + u" ["_s + drive.label + u"]"_s;
    return notAnswering ? text + u" (ne répond pas)"_s : text;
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
        *reason = u"ce n'est pas un fichier ordinaire"_s;
    return regular;
}

} // namespace window
