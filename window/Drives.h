// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace contour {
class Mounts;
}

namespace window {

// The machine's drives as the user browses them, each with its current folder: the folder the
// program started in for the drive that holds it, the root for every other drive.
class Drives
{
public:
    struct Drive
    {
        // A mount path such as "/" or "/media/cle"; on Windows a drive's root, "C:/", or a network
        // share reached by its name, "//serveur/partage".
        QString root;
        QString label;          // the volume's name, if any
        QByteArray source = {}; // what the mount table says it comes from (Linux): "/dev/sdb1"
    };

    // mountPoints: every mounted file system, for volumeOf(); the drives' roots when empty.
    Drives(QList<Drive> drives, const QString& startFolder, QStringList mountPoints = {});

    // The volumes backed by storage, always with the root and the start folder's, read from the
    // mount table alone: no volume is asked anything, so that a share that does not answer
    // holds nothing. On Windows every drive letter, and the network share the start folder is
    // on, if it is. Whether each is ready, and on Windows its name, lookAtVolume() tells.
    // The volumes' names are not read: readLabels() reads them.
    static Drives fromSystem(const QString& startFolder);
#ifndef Q_OS_WIN
    // The same, from a mount table in the kernel's mountinfo form.
    static Drives fromMountTable(const QString& file, const QString& startFolder);
#endif
    // The volumes' names, where the system keeps them apart from the volumes themselves (on Linux
    // the links udev keeps in /dev/disk/by-label); on Windows lookAtVolume() tells them.
    void readLabels();

    const QList<Drive>& list() const
    {
        return drives_;
    }
    QString startFolder() const
    {
        return startFolder_;
    }

    // The drive whose root is the longest leading part of the folder.
    QString driveOf(const QString& folder) const;
    QString currentFolder(const QString& drive) const;
    // The mounted file system that holds a path, as its mount path ("C:/", "//serveur/partage"
    // on Windows): what answers for it, whether or not it is one of the drives.
    QString volumeOf(const QString& path) const;

    // What a look at a volume found: a drive that is not ready is no longer offered.
    void forget(const QString& root);
    void setLabel(const QString& root, const QString& label);

private:
#ifndef Q_OS_WIN
    static Drives fromMounts(const contour::Mounts& mounts, const QString& startFolder);
#endif

    QList<Drive> drives_;
    QString startFolder_;
    QStringList mountPoints_;
};

// What a volume says of itself when asked: whether it is ready, and its name. Asks the volume:
// meant for a worker.
struct VolumeState
{
    bool ready = false;
    std::optional<QString> label; // where the look learns it (on Linux the mount table tells)
};
VolumeState lookAtVolume(const QString& root);

// Whether a path leads, through any links, to a regular file: devices, FIFOs and sockets named
// like a DAT file are not offered. When not, the reason in French.
bool isRegularFile(const QString& path, QString* reason = nullptr);

// A path as the system hands it to the program (a command, a desktop, Explorer), in the form the
// lists keep. On Windows: "/" separators, and the long-path forms "\\?\C:\…" and
// "\\?\UNC\serveur\partage\…" as "C:/…" and "//serveur/partage/…".
QString fromSystemPath(const QString& path);

// The text shown for a drive in a drive list; « (ne répond pas) » after it when it does not
// answer.
QString driveText(const Drives::Drive& drive, bool notAnswering = false);

} // namespace window
