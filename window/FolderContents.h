// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Mounts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace window {

// What one read of a folder found: its subfolders, and the regular files whose names match the
// pattern, each sorted as the lists show them (by name, without regard to case, in the order of
// the user's language); or why it cannot be listed, in French.
struct FolderContents
{
    // A link that leads off the folder's volume: listed among the subfolders until the volume it
    // leads to says what it is.
    struct Link
    {
        QString name;
        QString path; // what to ask that volume about: the link itself, or (Windows) its target
    };

    QString folder;
    std::optional<QString> refusal;
    QStringList subfolders; // the links that lead elsewhere among them
    QStringList files;
    QList<Link> elsewhere;
};

// Reads the folder once, where it really lies (where, when its path has been followed through its
// links). An entry's type comes from the folder's own listing where the system gives it; only a
// link, or an entry of unknown type, is looked at further, and only as far as the folder's own
// volume goes: a link that leads onto another volume is listed as a subfolder and in elsewhere,
// for that volume's worker to say what it is. Hidden entries, and anything that is neither a
// folder nor a regular file (a device, a FIFO, a dangling link), are left out. A read that fails
// half-way is a refusal. Meant for a worker: a disk that does not answer holds it, not the
// window.
FolderContents readFolder(const QString& folder, const QString& pattern,
                          const contour::PathWalk* where = nullptr);

// What a path leads to, asked of the volume it lies on.
enum class EntryKind
{
    Folder,
    File, // a regular file
    Other // anything else, or nothing
};
EntryKind entryKind(const QString& path);

// Names sorted as the lists show them: by name, without regard to case, in the order of the
// user's language.
QStringList sortedNames(const QStringList& names);

} // namespace window
