// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>

namespace contour {

// What makes two names one file, as a key: for an existing file, its device and inode (Linux) or
// its volume serial number and file index (Windows), so that hard links, "." and "..", symbolic
// links and, on Windows, short names and names in another case all give the same key. For a name
// not there yet, its folder's key and its name, links on the way followed as a save follows them,
// and the name compared as the system compares names (without regard to case on Windows).
QString fileIdentity(const QString& path);

// Whether a folder tells two names apart when they differ only in case. Not on FAT and exFAT, an
// NTFS disk or a share mounted without regard to case, an ext4 folder marked to fold case, nor
// on Windows. Asked of the file system where it says (its type, an ext4 folder's flag); elsewhere
// (FUSE, network shares, whose servers decide) found by making a file of the program's own in the
// folder and looking for its name in capitals, then removing it.
bool foldsCase(const QString& folder);

// A key for a name in its folder, as that folder compares names (folds: without regard to case):
// the folder where it really lies (links followed), its device, and the name. Two names that
// give one key are one file there, whatever their inodes say (exFAT through FUSE gives each
// spelling of a name its own).
QString nameIdentity(const QString& path, bool folds);

// The path as the system stores it, with "/" separators: on Windows each name in the case it has
// on disk and short names (VARNEL~1.DAT) in their long form, as far as the path exists; elsewhere
// the path itself.
QString nameOnDisk(const QString& path);

} // namespace contour
