// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// What the Linux saves share: a single save (FileWrite_unix.cpp) and a group's
// (WriteGroup_unix.cpp) write their new contents into a temporary file beside the target
// (TemporaryFile_unix.cpp), give it the earlier file's attributes (Attributes_unix.cpp), have it
// confirmed as the file system allows (FileSystems_unix.cpp), and put it in place.

#include "contour/FileWrite.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace contour::detail {

// The file a save writes, as the system sees it.
struct Target
{
    QByteArray name; // the path, as the system takes it
    QString folder;  // absolute
    QByteArray folderName;
    bool exists = false;
    struct stat info
    {
    };

    explicit Target(const QString& path);
};

// The new contents beside the target, open and locked until they take its place. Where the file
// system allows it they have no name until then (O_TMPFILE), so that a run killed meanwhile
// leaves nothing; elsewhere a name that only this run can have.
struct Replacement
{
    int fd = -1;
    QByteArray temporary; // its name, once it has one
    qint64 size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

QString sentence(const QString& reason);
int writeAll(int fd, const QByteArray& bytes);

// --- TemporaryFile_unix.cpp

// Creates the file that receives the new contents beside the target, unreadable by others until
// it has the earlier file's mode, and locked; an error number when it cannot be.
int createBeside(const Target& target, Replacement& made);
// Renames the new contents over the target: named first, if they are not yet, and only if their
// name still leads to them. Why they could not take its place, if they could not.
std::optional<QString> renameOver(const Target& target, Replacement& made);
// Closes and removes the new contents; the reason, with what could not be removed.
QString discarded(Replacement& made, const QString& reason);
// Removes what killed runs left in the folder, where that is sure to be a leftover.
void clearLeftovers(const QByteArray& folder);

// --- Attributes_unix.cpp

// The earlier file's owner, group, mode, access control list and extended attributes, given to
// the new contents; false when one of them could not be.
bool keepIdentity(const Target& target, int fd, const struct stat& made);

// --- FileSystems_unix.cpp: what each kind of file system promises

int syncFile(int fd);
// The folder's entries (the new names) made to last.
int syncFolder(const QByteArray& folder, int fileOnIt);
// Whether one sync of the whole file system confirms every file written on it.
bool oneSyncConfirmsAll(int fd);
// Whether a lock taken on a file of this file system is seen by every run that may write into
// it: local file systems, FUSE's on a device of this machine (exFAT, NTFS) included. On network
// ones a lock may be seen only on the machine that took it.
bool locksSeenByEveryRun(int fd);
// Whether the file system lies elsewhere than on this machine's devices (a network share, a FUSE
// file system of its own): what it answers is a server's.
bool isShared(int fd);
// Whether a FUSE driver finds a name in its own listing of the server's folder (rclone) rather
// than by asking the server: a server that takes a name in another case for the same file does
// not show it there.
bool looksUpInItsOwnListing(int fd);

// --- FileWrite_unix.cpp

// The space free for this user on the file system of a file; nothing when it gives no size.
std::optional<qint64> freeSpace(int fd);
// Why a write or a sync of that many bytes failed, from its error: EIO on a file system that is
// out of space (as sshfs reports a full disk) is ENOSPC.
int writeError(int fd, int error, qint64 size);

// The first half of every save: the way chosen and, for a replacement, the new contents written
// beside the target into made, to be confirmed. The outcome when the save ends there: refused,
// or written in place. The folder is rid of what killed runs left first, unless cleared already
// holds it (the folders a group has cleared; none for a single save, which always clears). A save
// given up (gate) before the file is written over in place stops there.
std::optional<WriteResult> begin(Target& target, const QByteArray& bytes, Replacement& made,
                                 QSet<QByteArray>* cleared, SaveGate* gate = nullptr);
// The confirmed contents checked, then put in place of the target; a refusal when they cannot be.
std::optional<WriteResult> place(const Target& target, Replacement& made);
// Once the new contents have taken the target's place: the outcome, given how the folder's sync
// went.
WriteResult settle(Replacement& made, int folderError);

// A thread of the writer's: the signals that end the program are left to the program's own
// thread, which takes care not to end it while a file is half-written. Nothing when the system
// will not start one (a process limit): the caller then does the work itself.
std::optional<std::thread> startThread(std::function<void()> work);

} // namespace contour::detail
