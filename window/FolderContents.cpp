// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FolderContents.h"

#include "contour/Mounts.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace window {

namespace {

// Sorted by keys computed once per name, rather than by a comparison in the user's language for
// each pair: a hundred thousand names sort in a fraction of the time. Small letters first, as
// QDir sorts without regard to case, whatever the language's collation makes of case.
QStringList sorted(const QStringList& names, const QCollator& collator)
{
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(collator.sortKey(names.at(i).toLower()), i);
    std::sort(keys.begin(), keys.end(), [&names](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : names.at(a.second) < names.at(b.second);
    });
    QStringList ordered;
    ordered.reserve(names.size());
    for (const auto& key : keys)
        ordered << names.at(key.second);
    return ordered;
}

} // namespace

QStringList sortedNames(const QStringList& names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return sorted(names, collator);
}

EntryKind entryKind(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    if (::stat(contour::systemName(path).constData(), &info) != 0)
        return EntryKind::Other;
    return S_ISDIR(info.st_mode)   ? EntryKind::Folder
           : S_ISREG(info.st_mode) ? EntryKind::File
                                   : EntryKind::Other;
#else
    const QFileInfo info(path);
    return info.isDir() ? EntryKind::Folder : info.isFile() ? EntryKind::File : EntryKind::Other;
#endif
}

FolderContents readFolder(const QString& folder, const QString& pattern,
                          const contour::PathWalk* where)
{
    FolderContents read;
    read.folder = folder;
    const QRegularExpression matching(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList subfolders, files;
#ifdef Q_OS_UNIX
    const std::shared_ptr<const contour::Mounts> mounts = contour::Mounts::now();
    const bool followed = where && !where->stopped && !where->resolved.isEmpty();
    const QString real = followed ? where->resolved : folder;
    const contour::Mounts::Volume here = mounts->holding(real);
    const QByteArray path = contour::systemName(real);
    DIR* const dir = ::opendir(path.constData());
    if (!dir) {
        read.refusal = contour::systemReason(errno);
        return read;
    }
    const QByteArray base = path.endsWith('/') ? path : path + '/';
    for (;;) {
        // The end of the folder and a failure look alike but for errno: a share that drops half-way
        // must not pass for a shorter folder.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error == 0)
                break;
            read.refusal = contour::systemReason(error);
            return read;
        }
        if (entry->d_name[0] == '.') // hidden, and « . » and « .. »
            continue;
        unsigned char type = entry->d_type;
        if ((type == DT_LNK || type == DT_UNKNOWN) && followed) {
            // Followed as far as this volume goes, part by part: a link that leads back into a
            // folder above is offered until the system would stop resolving it; one that leads
            // onto another volume (a share that may not answer) is left to that volume's worker.
            contour::PathWalk walk;
            walk.resolved = real;
            walk.rest = {contour::fromSystemName(entry->d_name)};
            walk.links = where->links; // those of the folder's own path count, as for the system
            walk.followOn(*mounts);
            if (walk.stopped)
                continue; // a dangling link, or one that no longer resolves
            if (!walk.rest.isEmpty() || !(mounts->holding(walk.resolved) == here)) {
                const QString name = contour::fromSystemName(entry->d_name);
                subfolders << name;
                read.elsewhere.append({name, QDir::cleanPath(folder + u'/' + name)});
                continue;
            }
            const EntryKind kind = entryKind(walk.resolved);
            type = kind == EntryKind::Folder ? DT_DIR
                   : kind == EntryKind::File ? DT_REG
                                             : DT_UNKNOWN;
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            // By its whole path, as opening it would go.
            struct stat info
            {
            };
            if (::stat((base + entry->d_name).constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            subfolders << contour::fromSystemName(entry->d_name);
        } else if (type == DT_REG) {
            const QString name = contour::fromSystemName(entry->d_name);
            if (matching.match(name).hasMatch())
                files << name;
        }
    }
#else
    Q_UNUSED(where); // Windows follows the folder's own links itself
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        read.refusal = contour::systemReason(!info.exists() ? ENOENT
                                             : info.isDir() ? EACCES
                                                            : ENOTDIR);
        return read;
    }
    // Windows' own listing gives each entry's attributes: nothing more is asked of the disk. A
    // link or a junction is not followed here: its target, which its own data names, is asked
    // on the worker of the volume that holds it.
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink() || entry.isJunction()) {
            const QString target =
                entry.isJunction() ? entry.junctionTarget() : entry.symLinkTarget();
            if (target.isEmpty())
                continue;
            subfolders << entry.fileName();
            read.elsewhere.append({entry.fileName(), QDir::fromNativeSeparators(target)});
            continue;
        }
        if (entry.isDir())
            subfolders << entry.fileName();
        else if (entry.isFile() && matching.match(entry.fileName()).hasMatch())
            files << entry.fileName();
    }
#endif
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    read.subfolders = sorted(subfolders, collator);
    read.files = sorted(files, collator);
    return read;
}

} // namespace window
