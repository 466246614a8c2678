// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/FolderList.h"

#include "window/Pictures.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>

#include <utility>

using namespace Qt::StringLiterals;

namespace window {

namespace {

// Both roles sit at or above Qt::UserRole, so they cannot collide with Qt's own roles. kFolderRole
// carries the path an entry opens, read by folderAt() and open(); kDepthRole carries the entry's
// level below the drive's root.
constexpr int kFolderRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 8;

// Indents each entry by its depth below the drive's root.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the item's rectangle moves, so the icon and the text move together: at depth 3 both
    // start 24 pixels right of the row's left edge.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    // Widened by the same amount as paint() shifts, so a deep entry's text is not cut at the
    // right.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += kIndent * index.data(kDepthRole).toInt();
        return size;
    }
};

} // namespace

// The entries of a folder list: the chain of open folders, then the subfolders.
class FolderModel : public QAbstractListModel
{
public:
    // Folders of the open chain have open set and take the open picture; the subfolders below them
    // take the closed one.
    struct Entry
    {
        QString text;
        QString folder;
        int depth = 0;
        bool open = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // A reset rather than row inserts, since the whole list is replaced; it drops the current
    // index, which show() sets again afterwards.
    void setEntries(QList<Entry> entries)
    {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }

    const QList<Entry>& entries() const { return entries_; }

    void setNotAnswering(const QString& folder, bool notAnswering)
    {
        // Acts only on a real change: marking needs the folder absent, and unmarking relies on
        // QSet::remove returning true only when the folder was there. The set outlives setEntries,
        // so a mark stays when the list is shown again.
        if (notAnswering ? !notAnswering_.contains(folder) : notAnswering_.remove(folder)) {
            if (notAnswering)
                notAnswering_.insert(folder);
            // Every row is refreshed because the folder may be in the chain or among the
            // subfolders; the check keeps index(-1) from being used on an empty list.
            if (!entries_.isEmpty())
                emit dataChanged(index(0), index(int(entries_.size()) - 1), {Qt::DisplayRole});
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(entries_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= entries_.size())
            return {};
        const Entry& entry = entries_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // The suffix is display text only: kFolderRole still gives the bare path, but texts()
            // shows the suffix.
            return notAnswering_.contains(entry.folder) ? entry.text + u" (ne répond pas)"_s
                                                        : entry.text;
        case Qt::DecorationRole: {
            // Made once: every list and every move shows the same two pictures.
            static const QIcon openIcon = folderIcon(true);
            static const QIcon closedIcon = folderIcon(false);
            return entry.open ? openIcon : closedIcon;
        }
        case kFolderRole:
            return entry.folder;
        case kDepthRole:
            return entry.depth;
        default:
            return {};
        }
    }

private:
    QList<Entry> entries_;
    QSet<QString> notAnswering_;
};

FolderList::FolderList(const Drives& drives, QWidget* parent)
    : QListView(parent), drives_(drives), model_(new FolderModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new IndentDelegate(this));
    // Lets the view measure one row for all, which keeps large folders quick to show.
    setUniformItemSizes(true);
    connect(this, &QListView::doubleClicked, this, &FolderList::open);
}

void FolderList::show(const QString& folder, const QStringList& subfolders)
{
    const QString clean = QDir::cleanPath(folder);
    // Worked out before path_ is replaced, so that pathChanged() runs only when the cleaned path
    // differs.
    const bool changed = clean != path_;
    path_ = clean;

    const QString root = drives_.driveOf(path_);
    QStringList chain{path_};
    // Climbs by QFileInfo::path() and prepends each parent: "/home/u/data" under root "/" gives
    // "/", "/home", "/home/u", "/home/u/data" at depths 0 to 3, and its subfolders get depth 4.
    // The parent == up test stops at a path that is its own parent when the root is never met.
    for (QString up = path_; up != root && up.size() > root.size();) {
        const QString parent = QFileInfo(up).path();
        if (parent == up)
            break;
        chain.prepend(up = parent);
    }
    QList<FolderModel::Entry> entries;
    entries.reserve(chain.size() + subfolders.size());
    int depth = 0;
    for (const QString& open : chain)
        entries.append({open == root ? QDir::toNativeSeparators(open) : QFileInfo(open).fileName(),
                        open, depth++, true});
    // A root such as "/" already ends with a slash, so its subfolders become "/name" rather than
    // "//name".
    const QString base = path_.endsWith(u'/') ? path_ : path_ + u'/';
    for (const QString& name : subfolders)
        entries.append({name, base + name, depth, false});
    model_->setEntries(std::move(entries));
    // The last chain entry is the current folder itself.
    setCurrentIndex(model_->index(int(chain.size()) - 1));
    if (changed)
        emit pathChanged();
}

void FolderList::markNotAnswering(const QString& folder, bool notAnswering)
{
    model_->setNotAnswering(folder, notAnswering);
}

QStringList FolderList::texts() const
{
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row)
        shown << model_->index(row).data().toString();
    return shown;
}

// A row outside the list gives an invalid index, hence an empty string.
QString FolderList::folderAt(int row) const
{
    return model_->index(row).data(kFolderRole).toString();
}

void FolderList::setTextColour(TextColour colour)
{
    colour_ = colour;
    applyTextColour(this, colour);
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the entry under the keyboard cursor; with no current entry the key goes to
    // QListView as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        open(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

// Only asks: the list keeps its entries until show() is called with the folder once it has been
// read.
void FolderList::open(const QModelIndex& index)
{
    if (index.isValid())
        emit openRequested(index.data(kFolderRole).toString());
}

} // namespace window
