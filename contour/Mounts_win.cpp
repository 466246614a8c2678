// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Windows' volumes, from a path's own text: its drive letter, or the root of the network share
// it names. No list of drives is read (Wine's waits on a drive that does not answer).

#include "contour/Mounts.h"

#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace contour {

namespace {

// "C:/" for "c:/Users/moi", "//serveur/partage" for "//serveur/partage/profils".
QString rootOf(const QString& path)
{
    if (path.startsWith(u"//")) {
        const qsizetype server = path.indexOf(u'/', 2);
        if (server < 0)
            return path;
        const qsizetype share = path.indexOf(u'/', server + 1);
        return share < 0 ? path : path.left(share);
    }
    if (path.size() >= 2 && path.at(1) == u':')
        return path.left(2).toUpper() + u'/';
    return path.left(1);
}

} // namespace

Mounts::Mounts(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {}

std::shared_ptr<const Mounts> Mounts::now()
{
    static const auto none = std::make_shared<const Mounts>(std::vector<Volume>{});
    return none;
}

Mounts::Volume Mounts::holding(const QString& realPath) const
{
    return {rootOf(realPath), 0, {}, {}, "/", 0};
}

bool Mounts::isMountPoint(const QString& path) const
{
    return rootOf(path).compare(path, Qt::CaseInsensitive) == 0;
}

// Windows resolves junctions and links itself; a path's volume is the one its text names.
PathWalk PathWalk::of(const QString& path)
{
    PathWalk walk;
    walk.resolved = path;
    return walk;
}

void PathWalk::followOn(const Mounts&) {}

const Mounts::Volume* Mounts::ofDevice(quint64) const
{
    return nullptr;
}

// Symbolic links, which Windows has too; a shortcut (.lnk) is a file.
QString PathWalk::toFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymbolicLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymbolicLink() ? path : info.filePath();
}

} // namespace contour
