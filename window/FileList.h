// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QListView>

class QStringListModel;

namespace window {

// The names of the files of one folder that match a pattern whatever their case, one selectable:
// a view over the names a read of the folder gave (FolderContents), with rows of one height, so
// that a folder of a hundred thousand files shows at once.
class FileList : public QListView
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    void setPattern(const QString& pattern) { pattern_ = pattern; }
    QString pattern() const { return pattern_; }
    QString folder() const { return folder_; }
    // Shows a folder's files, none selected.
    void show(const QString& folder, const QStringList& names);
    // Shows the files of the same folder read again, keeping the selected name, without
    // notifying anyone.
    void refill(const QStringList& names);

    QStringList names() const;
    QString selectedName() const;
    // Selects a name as the user would, with its notification.
    bool selectName(const QString& name);

signals:
    // An entry became selected, or a selected entry was clicked again.
    void entrySelected();
    // An entry was double-clicked, or Enter pressed on it; Enter selects the entry under the
    // keyboard cursor first, so that entrySelected() always comes before.
    void entryActivated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The chosen entry stays highlighted until another is chosen: a click on empty space,
    // Ctrl+click or Ctrl+Space never leaves the list with nothing highlighted.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    QModelIndex indexOf(const QString& name) const;

    QStringListModel* model_;
    QString folder_;
    QString pattern_ = QStringLiteral("*.dat");
    bool pressOnSelected_ = false;
};

} // namespace window
