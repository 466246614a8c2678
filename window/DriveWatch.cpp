// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/DriveWatch.h"

#include "window/Column.h"
#include "window/DriveList.h"
#include "window/FolderList.h"

#include <QDir>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace window {

DriveWatch::DriveWatch(Drives& drives, VolumeWorkers& workers, QList<Column*> columns,
                       QObject* parent)
    : QObject(parent), drives_(drives), workers_(workers), columns_(std::move(columns))
{
}

void DriveWatch::refresh()
{
    // Windows' list of drive letters asks no drive anything, nor does the mount table; Wine's
    // looks at each drive, and waits on one that does not answer. So the list is read on a
    // worker of its own, waited for only as long as the window's patience; a read still held is
    // not asked again.
    if (workers_.pending(tableRead_))
        return;
    tableRead_ = workers_.requestNamed<Drives>(
        u"lecteurs"_s,
        [start = drives_.startFolder()] {
            Drives read = Drives::fromSystem(start);
            read.readLabels();
            return read;
        },
        [this](Drives fresh) {
            tableRead_ = 0;
            const Drives known = std::exchange(drives_, std::move(fresh));
            for (const Drives::Drive& drive : known.list()) {
                if (!drive.label.isEmpty()) // as a look at the volume told it
                    drives_.setLabel(drive.root, drive.label);
            }
            show();
            lookAtDrives();
        });
}

void DriveWatch::show()
{
    for (Column* column : columns_)
        column->drives()->setDrives(drives_, drives_.driveOf(column->folders()->path()), silent_);
}

void DriveWatch::lookAtDrives()
{
    for (const Drives::Drive& drive : drives_.list()) {
        const QString root = drive.root;
        if (looks_.count(root) && workers_.pending(looks_[root]))
            continue;
        looks_[root] = workers_.request<VolumeState>(
            root, [root](const contour::PathWalk&) { return lookAtVolume(root); },
            [this, root](VolumeState state) {
                looks_.erase(root);
                noteAnswer(workers_.answeringVolume(), root, true);
                bool shown = root == u"/"_s;
                for (Column* column : columns_)
                    shown = shown || root == drives_.driveOf(column->folders()->path());
                if (!state.ready && !shown)
                    drives_.forget(root);
                else if (state.label)
                    drives_.setLabel(root, *state.label);
                show();
            },
            [this, root](const QString& volume) { noteAnswer(volume, root, false); },
            VolumeWorkers::Waiting::No);
    }
}

void DriveWatch::noteAnswer(const QString& volume, const QString& folder, bool answered)
{
    if (answered ? silent_.remove(volume) : !silent_.contains(volume)) {
        if (!answered)
            silent_.insert(volume);
        show();
    }
    for (Column* column : columns_)
        column->folders()->markNotAnswering(folder, !answered);
}

void DriveWatch::follow(Column& column, const std::function<void(const QString& text)>& notReady)
{
    const QString drive = column.drives()->drive();
    const auto failed = [notReady, drive](const QString& reason) {
        notReady(QStringLiteral("Le lecteur « %1 » n'est pas prêt : %2.")
                     .arg(QDir::toNativeSeparators(drive), reason));
    };
    const QString current = drives_.currentFolder(drive);
    if (current == drive)
        return column.moveTo(drive, failed);
    // A drive whose remembered folder has gone is still shown, from its root.
    column.moveTo(current,
                  [&column, drive, failed](const QString&) { column.moveTo(drive, failed); });
}

} // namespace window
