// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Drives.h"
#include "window/TextColour.h"

#include <QListView>

namespace window {

class FolderModel;

// The folders from the drive's root down to the current folder, then the current folder's
// subfolders: a view over what a read of the folder gave (FolderContents), with rows of one
// height. Opening an entry (double-click or Enter) asks for that folder; the window shows it
// once it is read.
class FolderList : public QListView
{
    Q_OBJECT

public:
    FolderList(const Drives& drives, QWidget* parent = nullptr);

    QString path() const { return path_; }

    // Shows a folder and its subfolders; pathChanged() runs at once if it really changes.
    void show(const QString& folder, const QStringList& subfolders);
    // Says of the entry that leads to a folder that it does not answer, or no more.
    void markNotAnswering(const QString& folder, bool notAnswering);

    // What the list shows, in order: each entry's text and the folder it leads to.
    QStringList texts() const;
    QString folderAt(int row) const;

    void setTextColour(TextColour colour);
    TextColour textColour() const { return colour_; }

signals:
    void pathChanged();
    // The user opened an entry: the window reads that folder.
    void openRequested(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(const QModelIndex& index);

    const Drives& drives_;
    FolderModel* model_;
    QString path_;
    TextColour colour_ = TextColour::WindowText;
};

} // namespace window
