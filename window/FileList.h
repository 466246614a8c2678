// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QListWidget>

namespace window {

// The names of the files of one folder that match a pattern whatever their case, one selectable.
class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    void setPattern(const QString& pattern) { pattern_ = pattern; }
    QString pattern() const { return pattern_; }
    QString folder() const { return folder_; }
    // Lists the folder's matching files, none selected. A folder that cannot be listed leaves
    // the list as it was and gives the reason.
    bool setFolder(const QString& folder, QString* reason);
    // Lists the same folder again, keeping the selected name, without notifying anyone.
    void refresh();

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
    void fill();

    QString folder_;
    QString pattern_ = u"*.dat"_qs;
    bool pressOnSelected_ = false;
};

} // namespace window
