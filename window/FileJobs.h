// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/DatReader.h"
#include "contour/FileWrite.h"
#include "contour/Message.h"
#include "contour/WorkingState.h"
#include "window/VolumeWorkers.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace window {

// The window's work on its files, each a job done on the worker of the volume the file lies on: a
// load, a save, and a look at a file handed over or dropped. The jobs hold their tickets, the
// choice to give a save up, and one deadline for all three (VolumeWorkers::kDeadline, started
// again each time a job is waited for again); they say what became of each by a signal, and the
// window only reacts. One job of each kind at a time: a new look replaces the one before.
class FileJobs : public QObject
{
    Q_OBJECT

public:
    explicit FileJobs(VolumeWorkers& workers, QObject* parent = nullptr);
    // Jobs under way end on their own, unheard.
    ~FileJobs() override;

    // Reads a half contour. A file whose load is still asked for is not asked again: its
    // deadline starts over. True when the answer is to come (loaded, or loadOverdue first); false
    // when it came within the window's patience, loaded already said.
    bool load(const QString& file);
    // Whether the load of that file is still asked for.
    bool loading(const QString& file) const;
    // The user has moved on: the load's answer, when it comes, is dropped.
    void forgetLoad();

    // Saves the whole contour of a copy of the working state; true when the answer is to come.
    bool save(const contour::WorkingState& state, const QString& folder, const QString& name,
              const QLocale& locale);
    bool saving() const { return saveTicket_ != 0; }
    // Whether the save has outlasted the deadline.
    bool saveIsOverdue() const { return saveOverdue_; }
    enum class GiveUp
    {
        GivenUp, // the save will never change the file, whenever the medium answers; unheard
        TooLate  // the new contents take the earlier file's place already: it goes on
    };
    GiveUp giveUpSave();

    // What a file handed over or dropped is, and its name as the system stores it (on Windows
    // another case or a short name finds the file).
    struct Look
    {
        QString path;
        bool regular = false;
        QString reason; // why not
        QString onDisk;
    };
    void look(const QString& path);
    // Whether a path leads to a regular file, when its disk answers within the patience.
    std::optional<bool> quicklyRegular(const QString& path);
    // Whether a look waits for its answer.
    bool looking() const { return workers_.pending(lookTicket_); }

signals:
    void loaded(const contour::HalfContourRead& read);
    void loadOverdue(const QString& file);
    void saved(const contour::Message& message, const QString& written);
    void saveOverdue();
    void lookedAt(const FileJobs::Look& look);
    // A job's volume answered, or did not by the deadline: for the drive watch.
    void volumeAnswered(const QString& volume, const QString& folder, bool answered);

private:
    // Once the deadline has passed, overdue() runs if the job still waits; a later wait for the
    // same job starts the deadline over (its count).
    void watch(VolumeWorkers::Ticket ticket, int& count, std::function<void()> overdue);

    VolumeWorkers& workers_;
    VolumeWorkers::Ticket loadTicket_ = 0;
    QString loadFile_;
    int loadWaits_ = 0;
    VolumeWorkers::Ticket saveTicket_ = 0;
    std::shared_ptr<contour::SaveGate> saveGate_;
    bool saveOverdue_ = false;
    int saveWaits_ = 0;
    VolumeWorkers::Ticket lookTicket_ = 0;
};

} // namespace window
