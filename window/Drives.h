// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QList>
#include <QString>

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
        QString label; // the volume's name, if any
    };

    Drives(QList<Drive> drives, const QString& startFolder);

    // Mounted, ready volumes backed by storage, always with the root and the start folder's; on
    // Windows every drive letter, and the network share the start folder is on, if it is.
    static Drives fromSystem(const QString& startFolder);

    const QList<Drive>& list() const { return drives_; }
    QString startFolder() const { return startFolder_; }

    // The drive whose root is the longest leading part of the folder.
    QString driveOf(const QString& folder) const;
    QString currentFolder(const QString& drive) const;

private:
    QList<Drive> drives_;
    QString startFolder_;
};

// Whether a folder can be listed now; when not, the reason in French.
bool canList(const QString& folder, QString* reason);

// Whether a path leads, through any links, to a regular file: devices, FIFOs and sockets named
// like a DAT file are not offered. When not, the reason in French.
bool isRegularFile(const QString& path, QString* reason = nullptr);

// A path as the system hands it to the program (a command, a desktop, Explorer), in the form the
// lists keep. On Windows: "/" separators, and the long-path forms "\\?\C:\…" and
// "\\?\UNC\serveur\partage\…" as "C:/…" and "//serveur/partage/…".
QString fromSystemPath(const QString& path);

// The text shown for a drive in a drive list.
QString driveText(const Drives::Drive& drive);

} // namespace window
