// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Column.h"

#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace window {

// Keeps the three lists as pointers and the drive table and workers as references, so all five
// must outlive the Column.
Column::Column(DriveList* drives, FolderList* folders, FileList* files, const Drives& known,
               VolumeWorkers& workers, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), known_(known),
      workers_(workers)
{
}

void Column::request(const QString& folder, std::function<void(FolderContents)> done)
{
    // Dropping the earlier ticket first is what keeps a late answer for a folder the user has left
    // from ever reaching its done. ticket_ is zeroed before asking because an answer given at once
    // runs the done below before request returns.
    workers_.drop(ticket_);
    ticket_ = 0;
    asked_ = true;
    // The pattern and folder are copied into the reading lambda, so the read uses the pattern in
    // force when it was asked, whatever the file list holds later.
    const QString pattern = files_->pattern();
    const VolumeWorkers::Ticket ticket = workers_.request<FolderContents>(
        folder,
        [folder, pattern](const contour::PathWalk& where) {
            return readFolder(folder, pattern, &where);
        },
        [this, done = std::move(done)](FolderContents read) {
            // Cleared before done runs, so the done, and show in particular, finds no pending
            // ticket of this column and the busy cursor already gone.
            ticket_ = 0;
            setWaiting(false);
            // Reports the answering volume with the folder as read.folder holds it, answered being
            // true.
            emit volumeAnswered(workers_.answeringVolume(), read.folder, true);
            done(std::move(read));
        },
        [this, folder](const QString& volume) { emit volumeAnswered(volume, folder, false); });
    // Answered at once, the ticket is 0 and done has run already.
    if (ticket != 0) {
        // Only a ticket still pending is kept and marks the lists busy; an immediate answer has
        // already cleared both.
        ticket_ = ticket;
        setWaiting(true);
    }
}

void Column::moveTo(const QString& folder, Failed failed, std::function<void()> done)
{
    request(folder,
            [this, failed = std::move(failed), done = std::move(done)](FolderContents read) {
                // A refusal calls failed alone: nothing is shown, and the lists keep the folder
                // they had.
                if (read.refusal) {
                    failed(*read.refusal);
                    return;
                }
                show(std::move(read));
                // done is optional; an empty std::function is skipped rather than called.
                if (done)
                    done();
            });
}

void Column::show(FolderContents read)
{
    // Reached from moveTo, ticket_ is already 0; called directly, it drops whatever request was
    // still pending, so that request cannot replace this read later.
    workers_.drop(ticket_);
    ticket_ = 0;
    setWaiting(false);
    // The same folder again shows its files as they are now, the chosen one kept.
    const bool same = folders_->path() == QDir::cleanPath(read.folder);
    shown_ = std::move(read);
    folders_->show(shown_.folder, shown_.subfolders);
    // For a different folder the file list is left to the folder list's change notification; only
    // the same folder is refilled here.
    if (same)
        files_->refill(shown_.files);
    // restoreDrive blocks the drive list's signals, so following the folder does not raise
    // driveChanged.
    drives_->restoreDrive(known_.driveOf(folders_->path()));
    // Runs after shown_ is replaced, because it reads shown_.elsewhere and edits shown_ as answers
    // come.
    lookAtLinks();
}

// The links of the folder shown that lead onto other volumes are asked, each of its own volume,
// what they are: a folder stays among the subfolders, a file the file list offers joins it,
// anything else goes. Waited for in place as long as the window's patience; one whose volume
// does not answer stays listed, and is marked so.
void Column::lookAtLinks()
{
    // std::exchange empties links_ while the tickets of the previous folder's links are dropped.
    for (const VolumeWorkers::Ticket ticket : std::exchange(links_, {}))
        workers_.drop(ticket);
    // One start time for all links: every link shares the single deadline began plus patience, so
    // a slow first link leaves less time for the rest.
    const auto began = std::chrono::steady_clock::now();
    // The file list's wildcard pattern, matched without regard to case: "*.txt" accepts
    // "NOTES.TXT".
    const QRegularExpression matching(
        QRegularExpression::wildcardToRegularExpression(files_->pattern()),
        QRegularExpression::CaseInsensitiveOption);
    for (const FolderContents::Link& link : shown_.elsewhere) {
        // The folder is captured so that an answer arriving after another folder is shown can be
        // recognised and ignored.
        const QString folder = shown_.folder;
        const QString shownAs = QDir::cleanPath(folder + u'/' + link.name);
        const VolumeWorkers::Ticket ticket = workers_.request<EntryKind>(
            link.path,
            [path = link.path](const contour::PathWalk& where) {
                // When the walk stopped, the link's own path is asked; otherwise the path it
                // resolved to.
                return entryKind(where.stopped ? path : where.resolved);
            },
            [this, folder, name = link.name, shownAs, matching](EntryKind kind) {
                emit volumeAnswered(workers_.answeringVolume(), shownAs, true);
                // A folder answer leaves the name among the subfolders, where it already is.
                if (shown_.folder != folder || kind == EntryKind::Folder)
                    return;
                // Any other kind leaves the subfolders; only a file matching the pattern is then
                // added to the files.
                shown_.subfolders.removeAll(name);
                const bool offered = kind == EntryKind::File && matching.match(name).hasMatch();
                // The name is appended to shown_.files in place, and the whole list re-sorted by
                // sortedNames.
                if (offered)
                    shown_.files = sortedNames(shown_.files << name);
                folders_->show(shown_.folder, shown_.subfolders);
                // Refilled only while the file list shows this very folder.
                if (offered && files_->folder() == shown_.folder)
                    files_->refill(shown_.files);
            },
            [this, shownAs](const QString& volume) { emit volumeAnswered(volume, shownAs, false); },
            VolumeWorkers::Waiting::No);
        // A ticket of 0 was answered at once and has already been applied.
        if (ticket != 0)
            links_.push_back(ticket);
    }
    for (const VolumeWorkers::Ticket ticket : links_)
        workers_.waitFor(ticket, began + VolumeWorkers::patience());
    // Tickets answered during the wait are removed, so links_ keeps only the links whose volume
    // has not answered.
    std::erase_if(links_,
                  [this](VolumeWorkers::Ticket ticket) { return !workers_.pending(ticket); });
}

void Column::readAgain(std::function<void(const QStringList& names)> refilled)
{
    request(folders_->path(), [this, refilled = std::move(refilled)](FolderContents read) {
        // A refusal, or a folder no longer shown, changes nothing, and refilled is not called.
        if (read.refusal || read.folder != folders_->path())
            return;
        // Only shown_ and the file names are refreshed; the folder and drive lists are not shown
        // again.
        shown_ = std::move(read);
        refilled(shown_.files);
        lookAtLinks();
    });
}

void Column::showFiles()
{
    files_->show(shown_.folder, shown_.files);
}

void Column::setWaiting(bool waiting)
{
    // The casts give the braced list a single element type, QWidget*, so it forms an
    // initializer_list.
    for (QWidget* list : {static_cast<QWidget*>(drives_), static_cast<QWidget*>(folders_),
                          static_cast<QWidget*>(files_)}) {
        if (waiting)
            list->setCursor(Qt::BusyCursor);
        else
            list->unsetCursor();
    }
}

} // namespace window
