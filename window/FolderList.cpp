// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FolderList.h"

#include "window/Pictures.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace window {

namespace {

constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 8;

// Indents each entry by its depth below the drive's root.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += kIndent * index.data(kDepthRole).toInt();
        return size;
    }
};

} // namespace

FolderList::FolderList(const Drives& drives, QWidget* parent) : QListWidget(parent), drives_(drives)
{
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::open);
}

bool FolderList::setPath(const QString& folder, QString* reason)
{
    const QString clean = QDir::cleanPath(folder);
    if (!canList(clean, reason))
        return false;
    const bool changed = clean != path_;
    path_ = clean;
    fill();
    if (changed)
        emit pathChanged();
    return true;
}

bool FolderList::setDrive(const QString& drive, QString* reason)
{
    // A drive whose remembered folder has gone is still shown, from its root.
    return setPath(drives_.currentFolder(drive), nullptr) || setPath(drive, reason);
}

void FolderList::setTextColour(TextColour colour)
{
    colour_ = colour;
    applyTextColour(this, colour);
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::open(QListWidgetItem* item)
{
    const QString folder = item->data(Qt::UserRole).toString();
    QString reason;
    if (!setPath(folder, &reason))
        emit openFailed(folder, reason);
}

void FolderList::fill()
{
    clear();
    const QString root = drives_.driveOf(path_);
    // Made once: every list and every move shows the same two pictures.
    static const QIcon openIcon = folderIcon(true);
    static const QIcon closedIcon = folderIcon(false);

    QStringList chain{path_};
    for (QString up = path_; up != root && up.size() > root.size();) {
        const QString parent = QFileInfo(up).path();
        if (parent == up)
            break;
        chain.prepend(up = parent);
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& folder : chain) {
        const QString name =
            folder == root ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        current = new QListWidgetItem(openIcon, name, this);
        current->setData(Qt::UserRole, folder);
        current->setData(kDepthRole, depth++);
    }
    const QFileInfoList subfolders = QDir(path_).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subfolders) {
        auto* item = new QListWidgetItem(closedIcon, sub.fileName(), this);
        item->setData(Qt::UserRole, sub.filePath());
        item->setData(kDepthRole, depth);
    }
    setCurrentItem(current);
}

} // namespace window
