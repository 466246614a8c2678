// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/FolderContents.h"
#include "window/VolumeWorkers.h"

#include <QObject>

#include <functional>
#include <vector>

namespace window {

class DriveList;
class Drives;
class FileList;
class FolderList;

// One column of the window: a drive list, a folder list and a file list kept in step. A folder
// is read once, on its volume's worker, for both lists; the lists change only when it has been
// read, so that what they show always belongs together. Asking for another place drops what
// was asked before: a late answer for a place the user has left never replaces what is shown.
class Column : public QObject
{
    Q_OBJECT

public:
    Column(DriveList* drives, FolderList* folders, FileList* files, const Drives& known,
           VolumeWorkers& workers, QObject* parent = nullptr);

    DriveList* drives() const { return drives_; }
    FolderList* folders() const { return folders_; }
    FileList* files() const { return files_; }

    using Failed = std::function<void(const QString& reason)>;
    // Shows a folder once read: the folder list first (its change notification runs; the same
    // folder again shows its files as they are now), then the drive list follows it, then
    // done(). When it cannot be read, failed(reason) instead.
    void moveTo(const QString& folder, Failed failed, std::function<void()> done = {});
    // Shows what a read of a folder found (not a refusal), as moveTo does once it is read.
    void show(FolderContents read);
    // Reads the folder shown again; refilled(names) with its files. Nothing when it cannot be.
    void readAgain(std::function<void(const QStringList& names)> refilled);
    // The file list shows the files of the folder shown, none selected.
    void showFiles();
    // What was read of the folder shown.
    const FolderContents& shown() const { return shown_; }
    // Whether the column waits for a folder.
    bool waiting() const { return workers_.pending(ticket_); }
    // Whether it has been asked for a folder: a later answer to an earlier question (the
    // start folder's) must not replace what it was asked for.
    bool asked() const { return asked_; }

signals:
    // A request to the volume has gone unanswered past the deadline, or it has answered.
    void volumeAnswered(const QString& volume, const QString& folder, bool answered);

private:
    void request(const QString& folder, std::function<void(FolderContents)> done);
    void setWaiting(bool waiting);
    void lookAtLinks();

    DriveList* drives_;
    FolderList* folders_;
    FileList* files_;
    const Drives& known_;
    VolumeWorkers& workers_;
    VolumeWorkers::Ticket ticket_ = 0;
    std::vector<VolumeWorkers::Ticket> links_; // the shown folder's links, asked of their volumes
    bool asked_ = false;
    FolderContents shown_;
};

} // namespace window
