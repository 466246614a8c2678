// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// Files for the tests: the fixtures of tests/data, and small files written and read back.

#include "contour/WorkingState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>

namespace testing {

using namespace Qt::StringLiterals;

// A fixture of tests/data, built into the test; a missing one stops the test run.
inline QByteArray fixture(const char* name)
{
    QFile file(u":/data/"_s + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A path as the program shows it and joins it: with "\\" on Windows.
inline QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The root of the drive that holds a folder, in Qt's notation: "/" on Unix, "C:/" on Windows.
inline QString driveRootOf(const QString& folder)
{
#ifdef Q_OS_WIN
    return folder.left(3);
#else
    Q_UNUSED(folder);
    return u"/"_s;
#endif
}

// The drive the system offers for a folder: on Unix the mount point that holds it ("/", or
// "/tmp" where /tmp is a file system of its own, as Debian 13 makes it), "C:/" on Windows.
inline QString systemDriveOf(const QString& folder)
{
#ifdef Q_OS_WIN
    return folder.left(3);
#else
    return QStorageInfo(folder).rootPath();
#endif
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What a file holds, or a marker that cannot be mistaken for contents when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<illisible>");
}

// A whole contour's title: « Varnel : A x 2B - Entier - Mevrandot v<version> ».
inline QString wholeTitle(const QString& dimensions)
{
    return u"Varnel : "_s + dimensions + u" - Entier - Mevrandot "_s +
           QString::fromUtf16(contour::kVersion);
}

// A whole contour of four points, with numbers that test the writer's rounding, and the file it
// makes.
inline contour::WorkingState fourPoints()
{
    contour::WorkingState state;
    state.Commentaire_Out = wholeTitle(u"12 x 180"_s);
    const double x[] = {0.5, 1.0 / 64, 0.123455, -12.5};
    const float y[] = {-0.25f, 0.1f, -0.123455f, -0.000001f};
    for (int i = 0; i < 4; ++i) {
        state.X_Out[i + 1] = x[i];
        state.Y_Out[i + 1] = y[i];
    }
    state.X_Out[5] = 99; // beyond Nb_Out: never written
    state.Nb_Out = 4;
    return state;
}

inline const QByteArray kFourPointsFile = wholeTitle(u"12 x 180"_s).toUtf8() +
                                          "\r\n"
                                          "0.50000 -0.25000\r\n"
                                          "0.01563 0.10000\r\n"
                                          "0.12346 -0.12346\r\n"
                                          "-12.50000 0.00000\r\n";

// Why a save is refused on Windows for a name holding a character that Windows forbids.
inline const QString kWindowsForbiddenCharacters =
    u"un nom de fichier ne peut contenir ni caractère de contrôle ni aucun de < > : \" / \\ | ? * "
    "sous Windows."_s;

} // namespace testing
