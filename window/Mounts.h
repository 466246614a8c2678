// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace window {

// The volumes mounted now: what answers for a path. Read from the mount table alone, which asks
// no file system anything, and read again only once the kernel says that the table has changed.
// Each mount has a number of its own, new each time a file system is mounted: a share unmounted
// and mounted again at the same place is another volume. On Windows the drive letters and the
// network shares' roots (« //serveur/partage »).
class Mounts
{
public:
    struct Volume
    {
        QString root; // "/", "/mnt/nas", "C:/", "//serveur/partage"
        quint64 id = 0;
        bool operator==(const Volume&) const = default;
    };

    explicit Mounts(std::vector<Volume> volumes);

    // The table as it is now, shared by every thread; the same one until the table changes.
    static std::shared_ptr<const Mounts> now();

    // The volume that holds a path in which no link is left (Windows: any path).
    Volume holding(const QString& realPath) const;
    // Whether a path is where a volume is mounted: looking at it asks that volume.
    bool isMountPoint(const QString& path) const;

private:
    std::vector<Volume> volumes_; // the last mounted at a place first
};

// A path followed to where it really lies, one volume at a time: each part is looked at (lstat,
// readlink) on the volume that holds it, so that a link into a share that does not answer holds
// that share's worker, never the worker of the folder that holds the link.
struct PathWalk
{
    QString resolved;     // the part followed so far: real, with no link left in it
    QStringList rest;     // the parts left to follow
    int links = 0;        // links followed so far
    bool stopped = false; // a part could not be looked at: the work on the path says why

    // A walk of an absolute path, begun at its root.
    static PathWalk of(const QString& path);
    bool done() const { return stopped || rest.isEmpty(); }
    // Follows the path as long as it stays on the volume that holds what is resolved so far;
    // stops where the next part lies on another volume (a mount point, a link that leads from
    // the root). Looks at that volume only: meant for its worker.
    void followOn(const Mounts& mounts);
};

} // namespace window
