// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/HandOver.h"

#include "contour/SystemName.h"
#include "window/Column.h"
#include "window/DriveList.h"
#include "window/Drives.h"
#include "window/FileList.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace window {

namespace {

// The one local file named like a DAT file that a drag carries, if that is what it carries.
std::optional<QString> draggedDatPath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!path.endsWith(u".dat"_s, Qt::CaseInsensitive))
        return std::nullopt;
    return path;
}

} // namespace

HandOver::HandOver(Window window, QObject* parent) : QObject(parent), window_(std::move(window))
{
    window_.widget->setAcceptDrops(true);
    window_.widget->installEventFilter(this);
    connect(window_.jobs, &FileJobs::lookedAt, this, &HandOver::looked);
}

bool HandOver::waiting() const
{
    return window_.jobs->looking();
}

bool HandOver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_.widget)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        // A file on a disk that answers at once is known for what it is while it is dragged;
        // one on a disk that does not is offered, and looked at once dropped.
        auto* const drag = static_cast<QDragEnterEvent*>(event);
        const auto path = draggedDatPath(drag->mimeData());
        draggedFile_ = path && window_.jobs->quicklyRegular(*path).value_or(true);
        [[fallthrough]];
    }
    case QEvent::DragMove: {
        auto* const drag = static_cast<QDragMoveEvent*>(event);
        if (!window_.busy() && draggedFile_ && draggedDatPath(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        // As if the user had picked the file's drive, opened its folder and selected it: the
        // change and selection handlers run. A drop that was offered but cannot be honoured
        // says why.
        auto* const drop = static_cast<QDropEvent*>(event);
        const auto path = draggedDatPath(drop->mimeData());
        if (!path || window_.busy()) {
            drop->ignore(); // never accepted while dragged
            return true;
        }
        // A modal box inside the drop would keep the program the file came from waiting for
        // the drop to end: what the drop has to say is shown just after it.
        QList<contour::Message> said;
        held_ = &said;
        const bool selected = select(*path, u"Dépôt impossible"_s, u"ne peut pas être choisi"_s);
        held_ = nullptr;
        if (selected)
            drop->acceptProposedAction();
        else
            drop->ignore();
        if (!said.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, said] {
                    window_.whenNotBusy([this, said] {
                        for (const contour::Message& message : said)
                            window_.tell(message);
                    });
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    default:
        return false;
    }
}

void HandOver::openFile(const QString& path)
{
    if (window_.busy()) {
        window_.whenNotBusy([this, path] { openFile(path); });
        return;
    }
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    select(file, u"Ouverture impossible"_s, u"ne peut pas être ouvert"_s, [this](bool chosen) {
        if (chosen)
            window_.load();
    });
}

bool HandOver::select(const QString& path, const QString& title, const QString& cannot,
                      std::function<void(bool)> chosen)
{
    asked_ = {title, cannot, std::move(chosen), false};
    window_.jobs->look(path);
    return !asked_.refused;
}

void HandOver::looked(const FileJobs::Look& look)
{
    const Asked asked = asked_;
    const auto refuse = [this, path = look.path, asked](const QString& reason) {
        asked_.refused = true;
        tell(contour::critical(QStringLiteral("Le fichier « %1 » %2 : %3.")
                                   .arg(QDir::toNativeSeparators(path), asked.cannot, reason),
                               asked.title));
        if (asked.chosen)
            asked.chosen(false);
    };
    if (!look.regular)
        return refuse(look.reason);
    const QString name = QFileInfo(look.onDisk).fileName();
    FileList* const files = window_.column->files();
    // The input list offers DAT files only: another file could be neither shown nor loaded.
    if (!QDir::match(files->pattern(), name))
        return refuse(
            QStringLiteral("seuls les fichiers « %1 » peuvent être chargés").arg(files->pattern()));
    const QString folder = contour::absoluteFolder(look.onDisk);
    window_.column->drives()->setDrive(window_.drives->driveOf(folder));
    window_.column->moveTo(
        folder,
        [this, folder, chosen = asked.chosen](const QString& reason) {
            window_.cannotOpen(folder, reason);
            if (chosen)
                chosen(false);
        },
        [this, name, files, refuse, chosen = asked.chosen] {
            if (!files->selectName(name))
                return refuse(u"il n'est pas dans la liste des fichiers du dossier"_s);
            if (chosen)
                chosen(true);
        });
}

void HandOver::tell(const contour::Message& message)
{
    if (held_)
        held_->append(message);
    else
        window_.tell(message);
}

} // namespace window
