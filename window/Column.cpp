// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Column.h"

#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"

#include <QDir>

#include <initializer_list>
#include <optional>
#include <utility>

namespace window {

Column::Column(DriveList* drives, FolderList* folders, FileList* files, const Drives& known,
               Listing& listing, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), known_(known),
      listing_(listing)
{
}

void Column::request(const QString& folder, std::function<void(FolderContents)> done)
{
    listing_.drop(ticket_);
    ticket_ = 0;
    asked_ = true;
    const QString volume = known_.volumeOf(folder);
    const QString pattern = files_->pattern();
    const Listing::Ticket ticket = listing_.request<FolderContents>(
        volume, [folder, pattern] { return readFolder(folder, pattern); },
        [this, volume, done = std::move(done)](FolderContents read) {
            ticket_ = 0;
            setWaiting(false);
            emit volumeAnswers(volume, read.folder, true);
            done(std::move(read));
        },
        [this, volume, folder] { emit volumeAnswers(volume, folder, false); });
    // Answered at once, the ticket is 0 and done has run already.
    if (ticket != 0) {
        ticket_ = ticket;
        setWaiting(true);
    }
}

void Column::moveTo(const QString& folder, Failed failed, std::function<void()> done)
{
    request(folder,
            [this, failed = std::move(failed), done = std::move(done)](FolderContents read) {
                if (read.refusal) {
                    failed(*read.refusal);
                    return;
                }
                show(std::move(read));
                if (done)
                    done();
            });
}

void Column::show(FolderContents read)
{
    listing_.drop(ticket_);
    ticket_ = 0;
    setWaiting(false);
    // The same folder again shows its files as they are now, the chosen one kept.
    const bool same = folders_->path() == QDir::cleanPath(read.folder);
    shown_ = std::move(read);
    folders_->show(shown_.folder, shown_.subfolders);
    if (same)
        files_->refill(shown_.files);
    drives_->restoreDrive(known_.driveOf(folders_->path()));
}

void Column::readAgain(std::function<void(const QStringList& names)> refilled)
{
    request(folders_->path(), [this, refilled = std::move(refilled)](FolderContents read) {
        if (read.refusal || read.folder != folders_->path())
            return;
        shown_ = std::move(read);
        refilled(shown_.files);
    });
}

void Column::showFiles()
{
    files_->show(shown_.folder, shown_.files);
}

void Column::setWaiting(bool waiting)
{
    for (QWidget* list : {static_cast<QWidget*>(drives_), static_cast<QWidget*>(folders_),
                          static_cast<QWidget*>(files_)}) {
        if (waiting)
            list->setCursor(Qt::BusyCursor);
        else
            list->unsetCursor();
    }
}

} // namespace window
