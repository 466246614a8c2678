// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// What the Linux saves share: a single save (FileWrite_unix.cpp) and a group's
// (WriteGroup_unix.cpp) write their new contents into a temporary file beside the target
// (TemporaryFile_unix.cpp), give it the earlier file's attributes (Attributes_unix.cpp), have it
// confirmed as its medium allows (Medium_unix.cpp), and put it in place.

#include "contour/FileWrite.h"
#include "contour/Folder.h"
#include "contour/Medium.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace contour::detail {

// The file a save writes, as the system sees it: in its folder, opened once, and looked at once.
struct Target
{
    std::shared_ptr<const Folder> folder; // none when it cannot be opened
    int folderError = 0;                  // then why
    QString folderPath;                   // absolute, for what is said
    QByteArray name;                      // in the folder, as the system takes it
    QByteArray path;                      // the whole path, for the calls that take no folder
    int lookError = 0;                    // why it could not be looked at, but for ENOENT
    bool exists = false;
    struct stat info
    {
    };

    // A path, the links of its last part followed, its folder opened.
    explicit Target(const QString& path);
    // A name in a folder open already, with what one look found there (a link is followed).
    Target(std::shared_ptr<const Folder> folder, const QString& name, const Look& look);
    const Medium& medium() const;
    int folderFd() const { return folder ? folder->descriptor() : -1; }

private:
    void take(const Look& look);
};

// The new contents beside the target, open and locked until they take its place. Where the file
// system allows it they have no name until then (O_TMPFILE), so that a run killed meanwhile
// leaves nothing; elsewhere a name that only this run can have.
struct Replacement
{
    int fd = -1;
    const Folder* folder = nullptr; // the target's, which outlives it
    QByteArray temporary;           // its name in the folder, once it has one
    qint64 size = 0;
    struct stat made
    {
    }; // what it was once created
};

QString sentence(const QString& reason);
int writeAll(int fd, const QByteArray& bytes);

// --- TemporaryFile_unix.cpp

// Creates the file that receives the new contents beside the target, unreadable by others until
// it has the earlier file's mode, and locked; an error number when it cannot be.
int createBeside(const Target& target, Replacement& made);
// Renames the new contents over the target: named first, if they are not yet, and only if their
// name still leads to them, at their full size. Why they could not take its place, if they could
// not.
std::optional<QString> renameOver(const Target& target, Replacement& made);
// Closes and removes the new contents; the reason, with what could not be removed.
QString discarded(Replacement& made, const QString& reason);
// Removes what killed runs left in the folder, where that is sure to be a leftover.
void clearLeftovers(const Folder& folder);

// --- Attributes_unix.cpp

// The earlier file's owner, group, mode, access control list and extended attributes, given to
// the new contents; false when one of them could not be.
bool keepIdentity(const Target& target, int fd, const struct stat& made);

// --- Medium_unix.cpp: what each medium does, and what its errors mean

// The medium of the file system that holds an open file or folder.
const Medium& mediumOf(int fd);
// Whether one sync of the whole file system confirms every file written on it, with this kernel.
bool confirmsAllByOneSync(const Medium& medium);
// Whether the folder open as fd, on that medium, tells apart names that differ only in case.
bool foldsCase(const Medium& medium, int folder);
// What the medium's driver left in the device's cache, sent out to the device.
void sendOut(const Medium& medium);
// The error to tell for a failed look at a name in a folder that answers (or not): a name the
// medium refuses is EILSEQ.
int lookUpError(int error, bool folderAnswers, QByteArrayView name);
// The error to tell for a failed write or sync of that many bytes: EIO on a file system that is
// out of space (as sshfs reports a full disk) is ENOSPC.
int writeError(int fd, int error, qint64 size);
// The error to tell for a failed rename of the new contents over the target: EILSEQ for a name
// the medium refuses.
int renameError(int error, bool targetExisted);
// Whether an error to a change of owner, mode or attributes says that the medium keeps none.
bool keepsNone(const Medium& medium, int error);
// Whether an error to a file made without a name says that the file system makes none.
bool makesNoUnnamedFile(int error);
// Whether an error says that the medium has gone.
bool meansGone(int error);

// --- FileWrite_unix.cpp

int syncFile(int fd);
// The folder's entries (the new names) made to last; its whole file system synced where the
// folder cannot be synced alone (-1: not open for it).
int syncFolder(int folder, int fileOnIt);
// The space free for this user on the file system of a file; nothing when it gives no size.
std::optional<qint64> freeSpace(int fd);

// What the saves of a group already know of their folders, each known by its device and inode.
struct KnownFolders
{
    QSet<FileKey> cleared;        // rid of what killed runs left: once a run
    QHash<FileKey, int> writable; // 0, or why no file can be made there: once a group
};

// The first half of every save: the way chosen and, for a replacement, the new contents written
// beside the target into made, to be confirmed. The outcome when the save ends there: refused,
// or written in place. The folder is rid of what killed runs left first, unless known says it is
// already (none for a single save, which always clears). A save given up (gate) before the file
// is written over in place stops there.
std::optional<WriteResult> begin(Target& target, const QByteArray& bytes, Replacement& made,
                                 KnownFolders* known, SaveGate* gate = nullptr);
// The confirmed contents put in place of the target; a refusal when they cannot be.
std::optional<WriteResult> place(const Target& target, Replacement& made);
// Once the new contents have taken the target's place: the outcome, given how the folder's sync
// went.
WriteResult finishPlaced(Replacement& made, int folderError);

// A thread of the writer's: the signals that end the program are left to the program's own
// thread, which takes care not to end it while a file is half-written. Nothing when the system
// will not start one (a process limit): the caller then does the work itself.
std::optional<std::thread> startThread(std::function<void()> work);

} // namespace contour::detail
