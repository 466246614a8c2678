// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Medium.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace contour {

// What makes two names one file, as numbers: for an existing file its device and inode (Linux)
// or its volume serial number and file index (Windows), so that hard links, "." and "..", links
// and, on Windows, short names and names in another case all give the same key. For a name not
// there yet, its folder's, with the name as the system compares it.
struct FileKey
{
    quint64 device = 0;
    quint64 index = 0;
    QString name; // for a name not there yet, or a name compared by its text
    bool operator==(const FileKey&) const = default;
};
size_t qHash(const FileKey& key, size_t seed = 0) noexcept;

// What one look at a name in a folder found, its links not followed.
struct Look
{
    int error = 0; // 0 when something is there; ENOENT when nothing is; else why it is not known
    bool link = false;
    bool folder = false;
#ifndef Q_OS_WIN
    struct stat info
    {
    };
#endif
    bool exists() const
    {
        return error == 0;
    }
};

// A folder as a run knows it: opened once (the descriptor kept, Linux), its real path, its device
// and its medium, so that each file saved into it costs one look at its name.
class Folder
{
public:
    // Nothing when the folder cannot be opened: what saving there would say is then found by
    // the path.
    static std::shared_ptr<const Folder> open(const QString& path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const QString& path() const { return path_; }         // absolute, as named
    const QString& realPath() const { return realPath_; } // its links followed
    const Medium& medium() const { return *medium_; }
    quint64 device() const { return device_; }
    // Its own key, as a file.
    FileKey key() const { return {device_, index_, {}}; }
#ifndef Q_OS_WIN
    int descriptor() const
    {
        return fd_;
    }
    const QByteArray& systemPath() const
    {
        return systemPath_;
    }
#endif

    // Whether it tells apart names that differ only in case: asked, or tried, once.
    bool foldsCase() const;
    // One look at a name in it, its links not followed.
    Look look(const QString& name) const;
    // The name's key: the file's, when the look found one there (links followed); else the
    // folder's and the name's.
    FileKey keyOf(const QString& name, const Look& look) const;
    // The name as this folder compares names (without regard to case when folds), in its real
    // path: two names with one such key are one file here, whatever their inodes say (exfat-fuse
    // gives each spelling of a name its own).
    FileKey nameKey(const QString& name, bool folds) const;

private:
    Folder() = default;

    QString path_;
    QString realPath_;
    const Medium* medium_ = nullptr;
    quint64 device_ = 0;
    quint64 index_ = 0;
#ifndef Q_OS_WIN
    int fd_ = -1;
    QByteArray systemPath_;
#endif
    mutable std::once_flag foldsAsked_;
    mutable bool folds_ = false;
};

// The folders of a run, each opened once, known by the path as named.
class Folders
{
public:
    std::shared_ptr<const Folder> of(const QString& path);

private:
    QHash<QString, std::shared_ptr<const Folder>> known_;
};

} // namespace contour
