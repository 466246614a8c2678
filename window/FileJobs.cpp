// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FileJobs.h"

#include "contour/DatWriter.h"
#include "contour/SystemName.h"
#include "window/Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <type_traits>
#include <utility>

namespace window {

// Runs the window's load, save and look jobs on the volumes' workers, each held by a ticket that
// is zero once its answer has come or been dropped, and reports every outcome by a signal. Loads
// and saves go through watch(), which fires their overdue handler if the deadline passes while the
// job still waits; a late load also reports its volume as not answering. A save shares a gate with
// its worker, which giveUpSave() tries to close. The destructor drops all three tickets, so
// answers still under way are never emitted.
FileJobs::FileJobs(VolumeWorkers& workers, QObject* parent) : QObject(parent), workers_(workers) {}

FileJobs::~FileJobs()
{
    workers_.drop(loadTicket_);
    workers_.drop(saveTicket_);
    workers_.drop(lookTicket_);
}

void FileJobs::watch(VolumeWorkers::Ticket ticket, int& count, std::function<void()> overdue)
{
    // Each wait bumps count and keeps its new value: after two loads of one file, count is 2, so
    // the first timer sees 1 ≠ 2 and stays quiet, and only the second can call overdue().
    QTimer::singleShot(VolumeWorkers::kDeadline, this,
                       [this, ticket, &count, waited = ++count, overdue = std::move(overdue)] {
                           if (waited == count && workers_.pending(ticket))
                               overdue();
                       });
}

bool FileJobs::load(const QString& file)
{
    const QString folder = QFileInfo(file).path();
    const auto overdue = [this, folder] {
        emit volumeAnswered(workers_.volumeOf(loadTicket_), folder, false);
        emit loadOverdue(loadFile_);
    };
    // The same file still asked for is not asked again; only its deadline starts over.
    if (loading(file)) {
        watch(loadTicket_, loadWaits_, overdue);
        return true;
    }
    // A pending load of another file is dropped first, so its answer never emits loaded.
    forgetLoad();
    loadFile_ = file;
    loadTicket_ = workers_.request<contour::HalfContourRead>(
        file, [file](const contour::PathWalk&) { return contour::readHalfContour(file); },
        [this, folder](contour::HalfContourRead read) {
            loadTicket_ = 0;
            emit volumeAnswered(workers_.answeringVolume(), folder, true);
            emit loaded(read);
        });
    // Zero means the answer came within the patience and loaded was emitted already, so no
    // deadline is started.
    if (loadTicket_ == 0)
        return false;
    watch(loadTicket_, loadWaits_, overdue);
    return true;
}

bool FileJobs::loading(const QString& file) const
{
    return loadTicket_ != 0 && workers_.pending(loadTicket_) && loadFile_ == file;
}

void FileJobs::forgetLoad()
{
    workers_.drop(std::exchange(loadTicket_, 0));
}

bool FileJobs::save(const contour::WorkingState& state, const QString& folder, const QString& name,
                    const QLocale& locale)
{
    using Saved = std::pair<contour::Message, QString>;
    // The worker holds its own share of the gate, so giving up still reaches it after saveGate_ is
    // reset.
    const auto gate = std::make_shared<contour::SaveGate>();
    saveGate_ = gate;
    saveOverdue_ = false;
    // Sent where the file really lies: its folder's links, and its own, followed.
    saveTicket_ = workers_.request<Saved>(
        QDir::cleanPath(folder + u'/' + name),
        [state = contour::WorkingState(state), folder, name, locale,
         gate](const contour::PathWalk&) mutable {
            const contour::Message message =
                contour::saveWholeContour(state, folder, name, locale, {}, gate.get());
            return Saved{message, state.Fichier_Out};
        },
        [this](Saved saved) {
            saveTicket_ = 0;
            saveGate_.reset();
            saveOverdue_ = false;
            emit this->saved(saved.first, saved.second);
        });
    if (saveTicket_ == 0)
        return false;
    watch(saveTicket_, saveWaits_, [this] {
        saveOverdue_ = true;
        emit saveOverdue();
    });
    return true;
}

FileJobs::GiveUp FileJobs::giveUpSave()
{
    // A gate that refuses means the save has gone too far to stop: the ticket is kept and saved
    // still comes.
    if (saveGate_ && !saveGate_->giveUp())
        return GiveUp::TooLate;
    // Its worker goes on until the medium answers, then stops before the file: unheard.
    workers_.drop(std::exchange(saveTicket_, 0));
    saveGate_.reset();
    saveOverdue_ = false;
    return GiveUp::GivenUp;
}

void FileJobs::look(const QString& path)
{
    // Only the newest path's look can emit lookedAt; the one before is dropped unheard.
    workers_.drop(lookTicket_);
    lookTicket_ = workers_.request<Look>(
        path,
        [path](const contour::PathWalk&) {
            Look look;
            look.path = path;
            look.regular = isRegularFile(path, &look.reason);
            look.onDisk = contour::nameOnDisk(path);
            return look;
        },
        [this](Look look) {
            lookTicket_ = 0;
            emit lookedAt(look);
        });
}

std::optional<bool> FileJobs::quicklyRegular(const QString& path)
{
    // Empty when the disk does not answer within the patience, rather than waiting on it.
    return workers_.quickly<bool>(path,
                                  [path](const contour::PathWalk&) { return isRegularFile(path); });
}

} // namespace window
