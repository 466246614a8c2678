// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Drives.h"
#include "window/TextColour.h"

#include <QListWidget>

namespace window {

// The folders from the drive's root down to the current folder, then the current folder's
// subfolders. Opening an entry (double-click or Enter) makes it the current folder.
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    FolderList(const Drives& drives, QWidget* parent = nullptr);

    QString path() const { return path_; }

    // Moves to a folder; pathChanged() runs at once if it really changes. A folder that cannot
    // be listed leaves everything as it was and gives the reason.
    bool setPath(const QString& folder, QString* reason);
    // Moves to the drive's current folder.
    bool setDrive(const QString& drive, QString* reason);

    void setTextColour(TextColour colour);
    TextColour textColour() const { return colour_; }

signals:
    void pathChanged();
    // The user opened an entry that cannot be listed.
    void openFailed(const QString& folder, const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(QListWidgetItem* item);
    void fill();

    const Drives& drives_;
    QString path_;
    TextColour colour_ = TextColour::WindowText;
};

} // namespace window
