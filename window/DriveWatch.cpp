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

DriveWatch::DriveWatch(Drives& drives, Listing& listing, QList<Column*> columns, QObject* parent)
    : QObject(parent), drives_(drives), listing_(listing), columns_(std::move(columns))
{
}

void DriveWatch::refresh()
{
    // Windows' list of drive letters asks no drive anything, nor does the mount table; Wine's
    // looks at each drive, and waits on one that does not answer. So the list is read on a
    // worker of its own, waited for only as long as the window's patience; a read still held is
    // not asked again.
    if (listing_.pending(tableRead_))
        return;
    tableRead_ = listing_.requestNamed<Drives>(
        u"lecteurs"_s, [start = drives_.startFolder()] { return Drives::fromSystem(start); },
        [this](Drives fresh) {
            tableRead_ = 0;
            const Drives known = std::exchange(drives_, std::move(fresh));
            for (const Drives::Drive& drive : known.list())
                drives_.setLabel(drive.root, drive.label);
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
        if (looks_.count(root) && listing_.pending(looks_[root]))
            continue;
        looks_[root] = listing_.request<VolumeState>(
            root, [root](const contour::PathWalk&) { return lookAtVolume(root); },
            [this, root](VolumeState state) {
                looks_.erase(root);
                answers(listing_.answeringVolume(), root, true);
                bool shown = root == u"/"_s;
                for (Column* column : columns_)
                    shown = shown || root == drives_.driveOf(column->folders()->path());
                if (!state.ready && !shown)
                    drives_.forget(root);
                else if (state.label)
                    drives_.setLabel(root, *state.label);
                show();
            },
            [this, root](const QString& volume) { answers(volume, root, false); },
            Listing::Waiting::No);
    }
}

void DriveWatch::answers(const QString& volume, const QString& folder, bool answers)
{
    if (answers ? silent_.remove(volume) : !silent_.contains(volume)) {
        if (!answers)
            silent_.insert(volume);
        show();
    }
    for (Column* column : columns_)
        column->folders()->markNotAnswering(folder, !answers);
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
