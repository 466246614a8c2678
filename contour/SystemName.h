// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace contour {

// File names as the system holds them. On Linux a name is bytes, mostly UTF-8; the bytes that
// are not (a name written under another encoding, as old archives hold them: « caf\xe9.dat ») are
// kept as the lone surrogates U+DC80 to U+DCFF, as Python's surrogateescape keeps them, so that
// the name leads to its file again. Qt's own conversion makes them U+FFFD and loses the file.
// On Windows names are UTF-16 already: Qt's conversion.
QByteArray systemName(const QString& name);
QString fromSystemName(QByteArrayView bytes);

// Whether a name holds a byte kept that way.
bool hasUndecodedBytes(QStringView name);

// The absolute folder that a path names its file in, for names of any bytes: QFileInfo's turns
// the bytes that are not text into U+FFFD.
QString absoluteFolder(const QString& path);

// What a path leads to, its links followed: as QFileInfo tells, for names of any bytes.
enum class PathKind
{
    Missing, // nothing there, or nothing that can be looked at
    Folder,
    Other
};
PathKind pathKind(const QString& path);

// The path as the system stores it, with "/" separators: on Windows each name in the case it has
// on disk and short names (VARNEL~1.DAT) in their long form, as far as the path exists; elsewhere
// the path itself.
QString nameOnDisk(const QString& path);

} // namespace contour
