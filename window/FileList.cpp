// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FileList.h"

#include "window/Drives.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace window {

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectedItems().isEmpty())
            emit entrySelected();
    });
    // Clicking the entry that is already selected selects it again, as far as the user knows.
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (pressOnSelected_)
            emit entrySelected();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, &FileList::entryActivated);
}

bool FileList::setFolder(const QString& folder, QString* reason)
{
    if (!canList(folder, reason))
        return false;
    folder_ = folder;
    fill();
    return true;
}

void FileList::refresh()
{
    const QString selected = selectedName();
    const QSignalBlocker quiet(this);
    fill();
    const auto found = findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !found.isEmpty())
        setCurrentItem(found.first());
}

QString FileList::selectedName() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FileList::selectName(const QString& name)
{
    const auto found = findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    if (found.first()->isSelected())
        emit entrySelected(); // chosen again, as a click on it would
    else
        setCurrentItem(found.first());
    scrollToItem(found.first());
    return true;
}

void FileList::mousePressEvent(QMouseEvent* event)
{
    const QListWidgetItem* item = itemAt(event->position().toPoint());
    pressOnSelected_ = item && item->isSelected();
    QListWidget::mousePressEvent(event);
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Qt gives the list a current entry that is not selected when it gets the focus or is
        // filled again: Enter acts on the entry the user sees under the cursor, as a
        // double-click would.
        QListWidgetItem* current = currentItem();
        if (!current)
            return;
        if (!current->isSelected())
            setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
        emit entryActivated();
        return;
    }
    QListWidget::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    const auto command = QListWidget::selectionCommand(index, event);
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void FileList::fill()
{
    clear();
    const QFileInfoList entries = QDir(folder_).entryInfoList(
        {pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    QStringList names;
    names.reserve(entries.size());
    for (const QFileInfo& entry : entries) {
        if (isRegularFile(entry.filePath()))
            names << entry.fileName();
    }
    addItems(names);
    setCurrentRow(-1);
}

} // namespace window
