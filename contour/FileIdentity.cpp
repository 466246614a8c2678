// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/FileIdentity.h"

#include "contour/FileWrite_p.h"
#include "contour/SystemName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "contour/SystemError.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace contour {

namespace {

#ifdef Q_OS_WIN

// The volume and index of an existing file or folder; nothing when it cannot be opened.
QString existingKey(const QString& path)
{
    const HANDLE handle = CreateFileW(win32Path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(info.dwVolumeSerialNumber)
        .arg(info.nFileIndexHigh)
        .arg(info.nFileIndexLow);
}

// A name as Windows compares names: by the system's own upper-case table, not by language.
QString comparedName(const QString& name)
{
    std::wstring wide = name.toStdWString();
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                   int(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return name.toUpper();
    std::wstring upper(size_t(size), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), int(wide.size()),
                  upper.data(), size, nullptr, nullptr, 0);
    return QString::fromStdWString(upper);
}

#else

QString existingKey(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(systemName(path).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
}

QString comparedName(const QString& name)
{
    return name;
}

#endif

} // namespace

QString fileIdentity(const QString& path)
{
    if (QString key = existingKey(path); !key.isEmpty())
        return key;
    const QString target = detail::followLinks(path);
    const QString folderPath = absoluteFolder(target);
    QString folder = existingKey(folderPath);
    if (folder.isEmpty())
        folder = comparedName(QFileInfo(folderPath).canonicalFilePath());
    if (folder.isEmpty())
        folder = comparedName(QDir::cleanPath(folderPath));
    return folder + u'/' + comparedName(QFileInfo(target).fileName());
}

QString nameOnDisk(const QString& path)
{
#ifdef Q_OS_WIN
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList parts = absolute.split(u'/');
    // The root stays as given: "C:" or "//serveur/partage".
    qsizetype first = 1;
    if (absolute.startsWith(u"//"))
        first = qMin<qsizetype>(4, parts.size());
    QString done = parts.mid(0, first).join(u'/');
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString next = done + u'/' + parts.at(i);
        WIN32_FIND_DATAW found{};
        const HANDLE search = parts.at(i).contains(u'*') || parts.at(i).contains(u'?')
                                  ? INVALID_HANDLE_VALUE
                                  : FindFirstFileW(win32Path(next).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) // the rest does not exist: as given
            return done + u'/' + parts.mid(i).join(u'/');
        FindClose(search);
        done += u'/' + QString::fromWCharArray(found.cFileName);
    }
    return done;
#else
    return path;
#endif
}

} // namespace contour
