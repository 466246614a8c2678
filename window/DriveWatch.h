// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Drives.h"
#include "window/VolumeWorkers.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <map>

namespace window {

class Column;

// The drives the columns offer, kept as the machine has them without waiting on any: read from
// the mount table, each asked on its own worker whether it is ready and what it is called, and
// said not to answer when a request to it goes unanswered past the deadline.
class DriveWatch : public QObject
{
    Q_OBJECT

public:
    DriveWatch(Drives& drives, VolumeWorkers& workers, QList<Column*> columns,
               QObject* parent = nullptr);

    // Reads the machine's drives again, so that a drive plugged in or removed since shows as
    // such; each list keeps showing the drive of its folder, and no handler runs. Each drive is
    // then asked whether it is ready. Within the window's patience, or later when the list is
    // slow to come.
    void refresh();
    // Asks each drive, without waiting, whether it is ready and what it is called: one that is
    // not is no longer offered, unless a list shows it. A drive asked already is not asked
    // again until it answers.
    void lookAtDrives();
    // Requests to a volume that go unanswered mark its drive, and the folder asked, « (ne
    // répond pas) »; any answer from it takes the marks away.
    void noteAnswer(const QString& volume, const QString& folder, bool answered);
    // A drive list changed: its folder list moves to the drive's current folder, or to its root;
    // notReady(text) when neither can be shown.
    void follow(Column& column, const std::function<void(const QString& text)>& notReady);

private:
    void show();

    Drives& drives_;
    VolumeWorkers& workers_;
    QList<Column*> columns_;
    QSet<QString> silent_;
    std::map<QString, VolumeWorkers::Ticket> looks_;
    VolumeWorkers::Ticket tableRead_ = 0;
};

} // namespace window
