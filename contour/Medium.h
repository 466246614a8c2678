// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>

namespace contour {

// What a kind of file system does that a save depends on: one row of the table of media, which
// Medium_unix.cpp holds with the reading of every error a medium gives. A rule learned from a
// medium goes there. Windows has one row of its own.
struct Medium
{
    // How it compares names that differ only in case.
    enum class Names
    {
        Distinct,   // as different names
        Folded,     // as one name: asked of the type (FAT, exFAT), or, behind rclone, assumed
        FolderFlag, // as each folder's case-folding flag says (ext4, F2FS, tmpfs)
        Tried,      // as its driver or server decides: found by making a file and looking for it
                    // in capitals
    };

    const char* name; // as docs/robustness.md names it
    Names names;
    // One sync of the whole file system confirms every file written on it (a kernel from 5.17
    // also reports the file system's own failure to commit); else each file is synced alone.
    bool oneSyncConfirmsAll;
    // A lock taken on it is seen by every run that may write into it: what killed runs left is
    // cleared at once; else once it is a day old.
    bool locksSeenByEveryRun;
    // An earlier file may stay open across the rename that replaces it, to be closed on a thread
    // of its own: where freeing its blocks is slow (online discard) and its last close leaves
    // nothing behind. A FUSE driver hides a file still open when it loses its name
    // (.fuse_hidden…) until that last close; NFS renames it .nfs…; FAT loses its clusters if the
    // stick is pulled out meanwhile.
    bool holdsEarlierAcrossRename;
    // A rename onto a name that is taken replaces the file it names. Debian 13's fusefat refuses
    // it (EEXIST); FUSE itself moves a file still open aside first (.fuse_hidden…): there the
    // earlier file is held open across the rename and closed at once, which removes it, before
    // anything is sent out to the device.
    bool renameReplaces;
    // A file's sync makes its driver write the device. fusefat answers it without doing so and
    // writes into the device's cache: the system's own sync then sends that cache out.
    bool syncsReachTheDevice;
    // A server answers for it: a share.
    bool shared;
    // It makes files without a name (O_TMPFILE), which a run killed meanwhile does not leave.
    bool unnamedFiles;
    // A user browses it as a drive: a disk, a stick or a share (not memory, not the system's
    // own file systems).
    bool drive;
};

// Every row, in the order of the table, for the documentation's table and its check.
std::span<const Medium> mediaTable();

// The medium a file system mounted with that type is, from the mount table alone (nothing is
// asked of it); nothing for a type that is none of the table's own (a pseudo file system).
const Medium* mediumOfMountType(QByteArrayView type);

// Why the medium that holds a folder has gone (a stick pulled out, a disk switched off, a share
// lost), when looking at the folder itself says so; nothing while it answers, or when only the
// folder is missing.
std::optional<QString> mediumGone(const QString& folder);

} // namespace contour
