// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FileList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStringListModel>

namespace window {

FileList::FileList(QWidget* parent) : QListView(parent), model_(new QStringListModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectionModel()->hasSelection())
            emit entrySelected();
    });
    // Clicking the entry that is already selected selects it again, as far as the user knows.
    connect(this, &QListView::clicked, this, [this] {
        if (pressOnSelected_)
            emit entrySelected();
    });
    connect(this, &QListView::doubleClicked, this, &FileList::entryActivated);
}

void FileList::show(const QString& folder, const QStringList& names)
{
    folder_ = folder;
    // Reset, the list has no current entry: the focus gives it one, unselected, as to any list.
    model_->setStringList(names);
}

void FileList::refill(const QStringList& names)
{
    const QString selected = selectedName();
    const QSignalBlocker quiet(this);
    const QSignalBlocker quietSelection(selectionModel());
    model_->setStringList(names);
    const QModelIndex found = indexOf(selected);
    if (!selected.isEmpty() && found.isValid())
        setCurrentIndex(found);
}

QStringList FileList::names() const
{
    return model_->stringList();
}

QString FileList::selectedName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

QModelIndex FileList::indexOf(const QString& name) const
{
    const qsizetype row = model_->stringList().indexOf(name);
    return row < 0 ? QModelIndex() : model_->index(int(row));
}

bool FileList::selectName(const QString& name)
{
    const QModelIndex found = indexOf(name);
    if (!found.isValid())
        return false;
    if (selectionModel()->isSelected(found))
        emit entrySelected(); // chosen again, as a click on it would
    else
        setCurrentIndex(found);
    scrollTo(found);
    return true;
}

void FileList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    pressOnSelected_ = index.isValid() && selectionModel()->isSelected(index);
    QListView::mousePressEvent(event);
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Qt gives the list a current entry that is not selected when it gets the focus or is
        // filled again: Enter acts on the entry the user sees under the cursor, as a
        // double-click would.
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        if (!selectionModel()->isSelected(current))
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        emit entryActivated();
        return;
    }
    QListView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    const auto command = QListView::selectionCommand(index, event);
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

} // namespace window
