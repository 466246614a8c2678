// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace window {

// What one read of a folder found: its subfolders, and the regular files whose names match the
// pattern, each sorted as the lists show them (by name, without regard to case, in the order of
// the user's language); or why it cannot be listed, in French.
struct FolderContents
{
    QString folder;
    std::optional<QString> refusal;
    QStringList subfolders;
    QStringList files;
};

// Reads the folder once. An entry's type comes from the folder's own listing where the system
// gives it; only a link, or an entry of unknown type, is looked at further. Hidden entries, and
// anything that is neither a folder nor a regular file (a device, a FIFO, a dangling link), are
// left out. Meant for a worker: a disk that does not answer holds it, not the window.
FolderContents readFolder(const QString& folder, const QString& pattern);

} // namespace window
