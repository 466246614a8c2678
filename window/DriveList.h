// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Drives.h"
#include "window/TextColour.h"

#include <QComboBox>
#include <QSet>

namespace window {

// A drop-down of the machine's drives showing the current one.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    // The drives, those that do not answer said so, the current one shown; no one notified.
    void setDrives(const Drives& drives, const QString& current,
                   const QSet<QString>& notAnswering = {});

    QString drive() const;
    // Selects a drive; driveChanged() runs at once if it really changes.
    void setDrive(const QString& drive);
    // Shows a drive again after a failure, without notifying anyone.
    void restoreDrive(const QString& drive);

    void setTextColour(TextColour colour);
    TextColour textColour() const { return colour_; }

    void showPopup() override;

signals:
    void driveChanged();
    // The list is about to drop down: a chance to read the machine's drives again.
    void aboutToShowDrives();

private:
    TextColour colour_ = TextColour::WindowText;
};

} // namespace window
