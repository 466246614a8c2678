// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/DriveList.h"

#include <QSignalBlocker>

namespace window {

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::driveChanged);
}

void DriveList::setDrives(const Drives& drives, const QString& current)
{
    const QSignalBlocker quiet(this);
    clear();
    for (const Drives::Drive& drive : drives.list())
        addItem(driveText(drive), drive.root);
    setCurrentIndex(findData(current));
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& drive)
{
    const int index = findData(drive);
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveList::restoreDrive(const QString& drive)
{
    const QSignalBlocker quiet(this);
    setDrive(drive);
}

void DriveList::showPopup()
{
    emit aboutToShowDrives();
    QComboBox::showPopup();
}

void DriveList::setTextColour(TextColour colour)
{
    colour_ = colour;
    applyTextColour(this, colour);
}

} // namespace window
