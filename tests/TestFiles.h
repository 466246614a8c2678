// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Files for the tests: the fixtures of tests/data, and small files written and read back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testing {

// A fixture of tests/data, built into the test; a missing one stops the test run.
inline QByteArray fixture(const char* name)
{
    QFile file(u":/data/"_qs + QLatin1StringView(name));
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
    return u"/"_qs;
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

} // namespace testing
