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

// The path as the system stores it, with "/" separators: on Windows each name in the case it has
// on disk and short names (VARNEL~1.DAT) in their long form, as far as the path exists; elsewhere
// the path itself.
QString nameOnDisk(const QString& path);

} // namespace contour
