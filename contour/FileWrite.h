// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Folder.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace contour {

// What became of a write.
struct WriteResult
{
    enum class Outcome
    {
        Written,     // the new contents are in place, and the system confirmed them
        Unconfirmed, // they are in place, but the system did not confirm that they will stay
        Refused      // not written: what was there stays as it was (or the reason says otherwise)
    };
    Outcome outcome = Outcome::Written;
    // Why, in French, ending with a full stop: why the file was not written, or why the system
    // could not confirm it; for a file written, what the save could not tidy away, if anything.
    QString reason;
    // Written over in place rather than replaced (another name, a folder that forbids new files,
    // attributes a new file could not take): a kill meanwhile may have left it half-written, and
    // a refusal then may have too.
    bool inPlace = false;
    // The file that now has the name, where the system says which (Linux): its device and inode.
    quint64 device = 0;
    quint64 index = 0;

    static WriteResult written() { return {}; }
    static WriteResult refused(QString why) { return {Outcome::Refused, std::move(why), false}; }
    static WriteResult unconfirmed(QString why)
    {
        return {Outcome::Unconfirmed, std::move(why), false};
    }
    bool newContentsInPlace() const { return outcome != Outcome::Refused; }
};

// Writes the bytes as the whole contents of a file that stays the file it was. A new file, or an
// existing one that nothing else depends on, is replaced only once the new contents are wholly
// written beside it and the system has confirmed them; the folder is then synced so that the new
// name holds. An existing file is written in place instead (emptied and written over) when its
// folder forbids creating files, when it has other names (hard links), or when the replacement
// could not keep its owner, group, access control list or extended attributes; the space the new
// contents need is reserved first, so that a full disk refuses the save before the file changes.
// A symbolic link stays a link, and the file it leads to receives the contents.
// On Windows the earlier file is replaced as Windows editors do (its attributes, security
// descriptor and creation time kept), and a file another program holds open is tried again for
// about two seconds, calling whileWaiting now and then meanwhile.
// gate, when given, is entered just before the file first changes: a save given up by then stops
// there, and leaves the file as it was.
class SaveGate;
WriteResult writeKeepingIdentity(const QString& path, const QByteArray& bytes,
                                 const std::function<void()>& whileWaiting = {},
                                 SaveGate* gate = nullptr);

// Whether a save may still change its file. The window gives up a save that a medium keeps
// waiting; a save given up never changes the file afterwards, whenever the medium answers.
// Shared by whoever gives up and the save's own thread.
class SaveGate
{
public:
    // By the save, just before the file first changes (the new contents take its place, or it
    // begins to be written over): false once given up, and the save then stops there.
    bool enter();
    // True when the save will never change the file; false when it has begun to already.
    bool giveUp();

private:
    enum State : int
    {
        Writing,
        Changing,
        GivenUp
    };
    std::atomic<int> state_{Writing};
};

// Several files saved as writeKeepingIdentity saves one, with one confirmation for many where the
// system offers it: each file's new contents are written beside it, one sync of their file
// system confirms a group of them (each file is then synced alone to find which failed, if one
// did), they take their places, and each folder is synced once. Until then, every earlier file
// is as it was; a group dropped unfinished, or a run killed, leaves no file that a later save
// into the folder does not clear. The files are written on a thread of their own, while the
// caller makes the next ones; a group is confirmed when it holds many files or many bytes, or
// a second after its first file.
class WriteGroup
{
public:
    WriteGroup();
    ~WriteGroup(); // what was not finished is dropped
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

    void add(const QString& path, const QByteArray& bytes);
    // A name in a folder open already, with what one look found there: no further look at the
    // name (a link is followed from there).
    void add(const std::shared_ptr<const Folder>& folder, const QString& name, const Look& look,
             const QByteArray& bytes);
    // The results known so far, of the files in the order added; none is given twice.
    std::vector<WriteResult> takeReady();
    // Confirms what is still waiting: the results not taken yet, in the order added.
    std::vector<WriteResult> finish();
    // Stops, when the program is asked to end: the group being confirmed is finished, the files
    // not yet being confirmed are dropped and their earlier files left as they were. The results
    // not taken yet, in the order added; nothing for a file dropped.
    std::vector<std::optional<WriteResult>> stop();

    class Private;

private:
    std::unique_ptr<Private> d_;
};

// A write past the process's file-size limit then fails with its reason instead of ending the
// process with SIGXFSZ. The writers call it; main calls it first, for the program's own output.
void refuseFileSizeSignal();

} // namespace contour
