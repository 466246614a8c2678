// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The mount table of Linux, read through libmount; paths followed with lstat and readlink.

#include "contour/Mounts.h"

#include "contour/SystemName.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <libmount.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace contour {

namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;

bool isUnder(const QString& path, const QString& root)
{
    if (root == u"/")
        return path.startsWith(u'/');
    return path == root || (path.startsWith(root) && path.at(root.size()) == u'/');
}

QByteArray text(const char* value, const char* otherwise = "")
{
    return QByteArray(value ? value : otherwise);
}

std::vector<Mounts::Volume> readTable(const QString& file)
{
    std::vector<Mounts::Volume> volumes;
    libmnt_table* const table = mnt_new_table_from_file(QFile::encodeName(file).constData());
    if (table) {
        libmnt_iter* const iter = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        while (iter && mnt_table_next_fs(table, iter, &fs) == 0) {
            const char* const target = mnt_fs_get_target(fs);
            if (!target)
                continue;
            volumes.push_back({QFile::decodeName(target), quint64(mnt_fs_get_id(fs)),
                               text(mnt_fs_get_source(fs)), text(mnt_fs_get_fstype(fs)),
                               text(mnt_fs_get_root(fs), "/"), quint64(mnt_fs_get_devno(fs))});
        }
        mnt_free_iter(iter);
        mnt_unref_table(table);
    }
    if (volumes.empty())
        volumes.push_back({u"/"_s, 0, {}, {}, "/", 0});
    return volumes;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// What one part of a path is: a link and where it leads, something else, or nothing that can be
// looked at (a link whose target cannot be read included).
struct Part
{
    enum Kind
    {
        Unseen,
        Link,
        Other
    } kind = Unseen;
    QByteArray target; // for a link
    bool unreadableLink = false;
};

Part lookAt(const QByteArray& name)
{
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return {};
    if (!S_ISLNK(info.st_mode))
        return {Part::Other, {}};
    QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size())
        return {Part::Unseen, {}, true};
    target.truncate(length);
    return {Part::Link, target};
}

} // namespace

Mounts::Mounts(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {}

Mounts Mounts::fromTable(const QString& file)
{
    return Mounts(readTable(file));
}

// The kernel marks /proc/self/mountinfo, for poll(), each time the table changes: until then the
// table read last stands, and asking for it costs one poll.
std::shared_ptr<const Mounts> Mounts::now()
{
    static std::mutex mutex;
    static std::shared_ptr<const Mounts> current;
    static int watched = -1;
    std::lock_guard lock(mutex);
    if (watched < 0)
        watched = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    bool changed = !current || watched < 0;
    if (watched >= 0) {
        pollfd table{watched, POLLPRI, 0};
        changed = (::poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR))) || changed;
    }
    if (changed)
        current = std::make_shared<const Mounts>(readTable(u"/proc/self/mountinfo"_s));
    return current;
}

Mounts::Volume Mounts::holding(const QString& realPath) const
{
    const Volume* best = nullptr;
    for (const Volume& volume : volumes_) {
        if (isUnder(realPath, volume.root) && (!best || volume.root.size() >= best->root.size()))
            best = &volume;
    }
    return best ? *best : Volume{u"/"_s, 0, {}, {}, "/", 0};
}

bool Mounts::isMountPoint(const QString& path) const
{
    for (const Volume& volume : volumes_) {
        if (volume.root == path)
            return true;
    }
    return false;
}

const Mounts::Volume* Mounts::ofDevice(quint64 device) const
{
    for (auto volume = volumes_.rbegin(); volume != volumes_.rend(); ++volume) {
        if (volume->device == device)
            return &*volume;
    }
    return nullptr;
}

PathWalk PathWalk::of(const QString& path)
{
    PathWalk walk;
    walk.resolved = u"/"_s;
    walk.rest = path.split(u'/', Qt::SkipEmptyParts);
    return walk;
}

void PathWalk::followOn(const Mounts& mounts)
{
    const Mounts::Volume here = mounts.holding(resolved);
    while (!rest.isEmpty()) {
        const QString part = rest.first();
        if (part == u".") {
            rest.removeFirst();
            continue;
        }
        if (part == u"..") {
            rest.removeFirst();
            resolved = parentOf(resolved);
            if (!(mounts.holding(resolved) == here))
                return;
            continue;
        }
        const QString next = joined(resolved, part);
        // Looking at a mount point asks the volume mounted there: its own worker goes on.
        if (mounts.isMountPoint(next)) {
            rest.removeFirst();
            resolved = next;
            return;
        }
        const Part looked = lookAt(systemName(next));
        if (looked.kind == Part::Unseen) {
            stopped = true;
            return;
        }
        rest.removeFirst();
        if (looked.kind == Part::Other) {
            resolved = next;
            continue;
        }
        if (++links > kMostLinks) {
            stopped = true;
            return;
        }
        const QString to = fromSystemName(looked.target);
        rest = to.split(u'/', Qt::SkipEmptyParts) + rest;
        if (to.startsWith(u'/')) {
            resolved = u"/"_s;
            if (!(mounts.holding(resolved) == here))
                return;
        }
    }
}

QString PathWalk::toFile(const QString& path)
{
    QByteArray name = systemName(path);
    for (int depth = 0; depth <= kMostLinks; ++depth) {
        const Part looked = lookAt(name);
        if (looked.unreadableLink)
            return path;
        if (looked.kind != Part::Link)
            return depth == 0 ? path : fromSystemName(name);
        QByteArray target = looked.target;
        if (!target.startsWith('/')) // relative to the link's folder
            target.prepend(name.left(name.lastIndexOf('/') + 1));
        name = target;
    }
    return path; // a loop, which looking at it reports
}

} // namespace contour
