// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace contour {

// The volumes mounted now: what answers for a path. Read from the mount table alone, which asks
// no file system anything, and read again only once the kernel says that the table has changed;
// the one reader of it, for the saves and the window alike. Each mount has a number of its own,
// new each time a file system is mounted: a share unmounted and mounted again at the same place
// is another volume. On Windows the drive letters and the network shares' roots
// (« //serveur/partage »), from a path's own text.
class Mounts
{
public:
    struct Volume
    {
        QString root; // "/", "/mnt/nas", "C:/", "//serveur/partage"
        quint64 id = 0;
        QByteArray source;  // "/dev/sdb1", "serveur:/partage", "fusefat" (Linux)
        QByteArray type;    // "ext4", "fuseblk", "fuse.sshfs" (Linux)
        QByteArray part;    // the part of its file system shown there: "/" but for a bind mount
        quint64 device = 0; // the file system's own number, the same wherever it is mounted
        bool operator==(const Volume&) const = default;
    };

    explicit Mounts(std::vector<Volume> volumes);

    // The table as it is now, shared by every thread; the same one until the table changes.
    static std::shared_ptr<const Mounts> now();
#ifndef Q_OS_WIN
    // A table in the kernel's mountinfo form, such as /proc/self/mountinfo.
    static Mounts fromTable(const QString& file);
#endif

    // Every volume, in the order they were mounted.
    const std::vector<Volume>& all() const
    {
        return volumes_;
    }
    // The volume that holds a path in which no link is left (Windows: any path).
    Volume holding(const QString& realPath) const;
    // Whether a path is where a volume is mounted: looking at it asks that volume.
    bool isMountPoint(const QString& path) const;
    // The volume last mounted of the file system with that device number; nothing when none is.
    const Volume* ofDevice(quint64 device) const;

private:
    std::vector<Volume> volumes_;
};

// A path followed to where it really lies, part by part: the one follower of symbolic links.
// Each part is looked at (lstat, readlink) as it comes, so that the window can look at each
// volume on its own worker: a link into a share that does not answer holds that share's worker,
// never the worker of the folder that holds the link.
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

    // The file a path leads to once the links of its last part are followed, even if that file
    // does not exist yet; the path itself for a loop, which looking at it then reports. The
    // folders on the way stay as named (the system follows them). Windows shortcuts (.lnk) are
    // files like any other, and Windows follows its own links: the path itself there.
    static QString toFile(const QString& path);
};

} // namespace contour
