// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Varnel_Entier.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/FileIdentity.h"
#include "contour/Legal.h"
#include "contour/Title.h"
#include "window/CaptionFit.h"
#include "window/DrawingSurface.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/Layout.h"
#include "window/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace window {

namespace {

const QColor kAxes(0, 0, 0);
const QColor kHalfContour(0, 0, 255);
const QColor kWholeContour(255, 0, 0);

const QString kListFailureTitle = u"Lecteur ou dossier inaccessible"_qs;
// What the program does, in its caption and its « À propos » box.
constexpr char16_t kPurpose[] =
    u"Génération de fichiers DAT de varnels entiers à partir de demi varnels.";

QString cannotOpen(const QString& folder, const QString& reason)
{
    return QStringLiteral("Le dossier « %1 » ne peut pas être ouvert : %2.")
        .arg(QDir::toNativeSeparators(folder), reason);
}

} // namespace

Varnel_Entier::Varnel_Entier(Drives drives, MessageSink* messages, QWidget* parent)
    : QWidget(parent), drives_(std::move(drives)), messages_(messages)
{
    if (!messages_) {
        ownBoxes_ = std::make_unique<MessageBoxes>(this);
        messages_ = ownBoxes_.get();
    }
    setObjectName(u"Varnel_Entier"_qs);
    setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
    setWindowIcon(programIcon());
    createControls();
    // The boxes were drawn for a smaller font than many desktops use.
    setFont(fontFittingCaptions(this, font()));
    fillLists();
    connectControls();
    Form_Load();
    Drv_In->setFocus();
}

Varnel_Entier::~Varnel_Entier() = default;

void Varnel_Entier::createControls()
{
    const QPixmap indicator = QPixmap::fromImage(indicatorPicture(qApp->devicePixelRatio()));
    std::map<int, QWidget*> focusOrder;
    for (const ControlSpec& entry : kLayout) {
        QWidget* control = nullptr;
        const QString caption = entry.caption.toString();
        switch (entry.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            control = label;
            break;
        }
        case ControlKind::CommandButton: {
            auto* button = new QPushButton(caption, this);
            button->setAutoDefault(true); // Enter presses the focused button, as Space does
            control = button;
            break;
        }
        case ControlKind::TextBox: {
            auto* text = new QLineEdit(caption, this);
            text->setAcceptDrops(false); // a file dropped there is meant for the window
            control = text;
            break;
        }
        case ControlKind::DriveList:
            control = new DriveList(this);
            break;
        case ControlKind::FolderList:
            control = new FolderList(drives_, this);
            break;
        case ControlKind::FileList: {
            auto* files = new FileList(this);
            files->setPattern(caption);
            control = files;
            break;
        }
        case ControlKind::DrawingSurface:
            control = new DrawingSurface(this);
            control->setFocusPolicy(Qt::NoFocus);
            break;
        case ControlKind::Image: {
            auto* image = new QLabel(this);
            image->setPixmap(indicator);
            control = image;
            break;
        }
        }
        control->setObjectName(entry.name.toString());
        control->setAccessibleName(entry.accessibleName.toString());
        control->setGeometry(pixels(entry));
        control->setEnabled(entry.enabled);
        control->setVisible(entry.visible);
        if (entry.tab >= 0 && control->focusPolicy() != Qt::NoFocus)
            focusOrder[entry.tab] = control;
    }
    for (auto it = focusOrder.begin(); std::next(it) != focusOrder.end(); ++it)
        setTabOrder(it->second, std::next(it)->second);

    const auto find = [this](auto*& member, const char16_t* name) {
        member = findChild<std::remove_reference_t<decltype(*member)>*>(QString::fromUtf16(name),
                                                                        Qt::FindDirectChildrenOnly);
        Q_ASSERT(member);
    };
    find(Label1, u"Label1");
    find(Lbl_Commentaire_Fichier, u"Lbl_Commentaire_Fichier");
    find(Drv_In, u"Drv_In");
    find(File_In, u"File_In");
    find(Trace_In, u"Trace_In");
    find(Dir_In, u"Dir_In");
    find(Trace_Out, u"Trace_Out");
    find(Img_Charger, u"Img_Charger");
    find(Bt_Charge, u"Bt_Charge");
    find(Img_Generer, u"Img_Generer");
    find(Bt_Process, u"Bt_Process");
    find(Label2, u"Label2");
    find(Drv_Out, u"Drv_Out");
    find(File_Out, u"File_Out");
    find(Dir_Out, u"Dir_Out");
    find(Img_Sauver, u"Img_Sauver");
    find(Bt_Sauve, u"Bt_Sauve");
    find(Txt_File_Out, u"Txt_File_Out");

    // The comment label is framed, and shows the whole of a long comment in its tooltip. Its
    // last row lies under Trace_In: the frame is drawn on the rows that show.
    Lbl_Commentaire_Fichier->setFrameStyle(QFrame::Box | QFrame::Plain);
    const int hidden =
        Lbl_Commentaire_Fichier->geometry().intersected(Trace_In->geometry()).height();
    Lbl_Commentaire_Fichier->setFrameRect(
        Lbl_Commentaire_Fichier->rect().adjusted(0, 0, 0, -hidden));
    Trace_In->setUserCoordinates(-0.05, 0.05, 1.1, -0.6);
    Trace_Out->setUserCoordinates(-0.05, 0.55, 1.1, -1.1);
    Drv_Out->setTextColour(TextColour::Grey);
    Dir_Out->setTextColour(TextColour::Grey);
    describePlot(Trace_In, Plot::Empty);
    describePlot(Trace_Out, Plot::Empty);
    // The column's title labels each drive list too.
    Label1->setBuddy(Drv_In);
    Label2->setBuddy(Drv_Out);
    setAcceptDrops(true);
}

void Varnel_Entier::fillLists()
{
    // Both columns show the folder the program started in, or the root if it cannot be listed.
    QString start = drives_.startFolder();
    if (!canList(start, nullptr))
        start = drives_.driveOf(start);
    for (auto [drives, folders, files] :
         {std::tuple{Drv_In, Dir_In, File_In}, std::tuple{Drv_Out, Dir_Out, File_Out}}) {
        folders->setPath(start, nullptr);
        drives->setDrives(drives_, drives_.driveOf(folders->path()));
        files->setFolder(folders->path(), nullptr);
    }
}

void Varnel_Entier::connectControls()
{
    connect(File_In, &FileList::entrySelected, this, &Varnel_Entier::File_In_Click);
    connect(File_In, &FileList::entryActivated, this, &Varnel_Entier::File_In_DblClick);
    connect(Bt_Charge, &QPushButton::clicked, this, &Varnel_Entier::Bt_Charge_Click);
    connect(Bt_Process, &QPushButton::clicked, this, &Varnel_Entier::Bt_Process_Click);
    connect(Bt_Sauve, &QPushButton::clicked, this, &Varnel_Entier::Bt_Sauve_Click);
    connect(Drv_In, &DriveList::driveChanged, this, &Varnel_Entier::Drv_In_Change);
    connect(Dir_In, &FolderList::pathChanged, this, &Varnel_Entier::Dir_In_Change);
    connect(Drv_Out, &DriveList::driveChanged, this, &Varnel_Entier::Drv_Out_Change);
    connect(Dir_Out, &FolderList::pathChanged, this, &Varnel_Entier::Dir_Out_Change);
    connect(File_Out, &FileList::entrySelected, this, &Varnel_Entier::File_Out_Click);
    connect(Drv_In, &DriveList::aboutToShowDrives, this, &Varnel_Entier::refreshDrives);
    connect(Drv_Out, &DriveList::aboutToShowDrives, this, &Varnel_Entier::refreshDrives);
    // F1: who made the program, its licence and its warranty, in a box of its own.
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &Varnel_Entier::showAbout);
    for (auto [folders, drives] : {std::pair{Dir_In, Drv_In}, std::pair{Dir_Out, Drv_Out}}) {
        connect(folders, &FolderList::openFailed, this,
                [this, folders, drives](const QString& folder, const QString& reason) {
                    listFailure(cannotOpen(folder, reason), drives, folders);
                });
    }
}

void Varnel_Entier::showAbout()
{
    whenNotSaving([this] {
        tell({QStringLiteral("Varnel entier %1\n%2\n\n%3")
                  .arg(contour::versionNumber(), QString::fromUtf16(kPurpose),
                       contour::legalNotice()),
              u"À propos de Varnel entier"_qs, contour::MessageStyle::Plain});
    });
}

// The window is created: its caption.
void Varnel_Entier::Form_Load()
{
    setWindowTitle(QString::fromUtf16(kPurpose) + u' ' + QString::fromUtf16(contour::kVersion));
}

// A file is selected in the input list: it becomes the file to load.
void Varnel_Entier::File_In_Click()
{
    Bt_Charge->setEnabled(true);
    Img_Charger->show();
    state_.Fichier_In = contour::joinedPath(File_In->folder(), File_In->selectedName());
}

// A file is double-clicked (or Enter pressed on it): it is loaded.
void Varnel_Entier::File_In_DblClick()
{
    Bt_Charge->setEnabled(true);
    Bt_Charge_Click();
}

// Load: the half contour is read, checked, stored and drawn, or the file is refused.
void Varnel_Entier::Bt_Charge_Click()
{
    Trace_Out->clear();
    clearAndDrawAxes(Trace_In, 0.03f, -0.53f);
    describePlot(Trace_Out, Plot::Empty);

    const contour::HalfContourRead read = contour::readHalfContour(state_.Fichier_In);
    if (!read.accepted()) {
        contour::storeHalfContour(state_, read, {});
        tell(*read.refusal);
        setComment(kPlaceholder.toString());
        Bt_Process->setEnabled(false);
        Bt_Charge->setEnabled(false);
        Img_Charger->hide();
        Img_Generer->hide();
        Img_Sauver->hide();
        return;
    }
    setComment(*read.comment);
    setOutputSideOpen(false);
    contour::storeHalfContour(state_, read, [this](float x1, float y1, float x2, float y2) {
        Trace_In->segment(x1, y1, x2, y2, kHalfContour);
    });
    describePlot(Trace_In, Plot::HalfContour, state_.Nb_In);
    Bt_Process->setEnabled(true);
    Img_Charger->hide();
    Img_Generer->show();
    Img_Sauver->hide();
}

// Generate: the whole contour is built and drawn, the output side opened on the input
// folder, the title rewritten and a name proposed; or the generation is refused.
void Varnel_Entier::Bt_Process_Click()
{
    clearAndDrawAxes(Trace_Out, 0.53f, -0.53f);
    const auto origin = contour::usableOrigin(state_);
    if (!origin.ok())
        return refuseGeneration(origin.refusal());
    // The title is checked before anything changes, so a refusal leaves the earlier whole
    // contour, its title and its proposed name as they were.
    const auto dimensions = contour::readDimensions(state_.Commentaire_In, locale_);
    if (!dimensions.ok())
        return refuseGeneration(dimensions.refusal());

    contour::buildWholeContour(state_, origin.value());
    for (qint16 i = 2; i <= state_.Nb_Out; ++i) {
        Trace_Out->segment(float(state_.X_Out[i - 1]), state_.Y_Out[i - 1], float(state_.X_Out[i]),
                           state_.Y_Out[i], kWholeContour);
    }
    describePlot(Trace_Out, Plot::WholeContour, state_.Nb_Out);

    setOutputSideOpen(true);
    Drv_Out->setDrive(Drv_In->drive());
    QString reason;
    if (Dir_Out->setPath(Dir_In->path(), &reason)) {
        // The drive list follows its folder list even if setting the drive failed above.
        Drv_Out->restoreDrive(drives_.driveOf(Dir_Out->path()));
        File_Out->setFolder(File_In->folder(), nullptr);
    } else {
        listFailure(cannotOpen(Dir_In->path(), reason), Drv_Out, Dir_Out);
        File_Out->setFolder(Dir_Out->path(), nullptr);
    }
    Img_Sauver->show();
    Img_Charger->hide();
    Img_Generer->hide();
    Txt_File_Out->setText(contour::rewriteTitle(state_, dimensions.value()));
    Txt_File_Out->setCursorPosition(0); // show the name from its beginning
}

// Save: the whole-contour file is written and the outcome told.
void Varnel_Entier::Bt_Sauve_Click()
{
    if (saving_)
        return;
    // While the save waits for another program to let go of the file, the window says it is busy
    // and keeps repainting, but takes nothing: no input, no drop, no action of a screen reader.
    saving_ = true;
    QPointer<QWidget> focused;
    bool busy = false;
    const auto waiting = [&] {
        if (!busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            focused = QApplication::focusWidget();
            setEnabled(false);
            busy = true;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const contour::Message message = contour::saveWholeContour(
        state_, File_Out->folder(), Txt_File_Out->text(), locale_, waiting);
    if (busy) {
        setEnabled(true);
        if (focused)
            focused->setFocus();
        QApplication::restoreOverrideCursor(); // before the message box shows
    }
    saving_ = false;
    tell(message);
    // The new file shows in the output list, confirmed or not; nothing else changes.
    if (message.style == contour::MessageStyle::Plain ||
        message.title == QStringView(contour::kUnconfirmedSaveTitle))
        File_Out->refresh();
    // What arrived meanwhile, in its order.
    for (const auto& work : std::exchange(afterSave_, {}))
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
}

void Varnel_Entier::whenNotSaving(std::function<void()> work)
{
    if (saving_)
        afterSave_.append(std::move(work));
    else
        work();
}

void Varnel_Entier::Drv_In_Change()
{
    followDrive(Drv_In, Dir_In);
}

void Varnel_Entier::Dir_In_Change()
{
    followFolder(Dir_In, File_In, Drv_In);
}

void Varnel_Entier::Drv_Out_Change()
{
    followDrive(Drv_Out, Dir_Out);
}

void Varnel_Entier::Dir_Out_Change()
{
    followFolder(Dir_Out, File_Out, Drv_Out);
}

// A file is selected in the output list: its name becomes the name to save under.
void Varnel_Entier::File_Out_Click()
{
    Txt_File_Out->setText(File_Out->selectedName());
    Txt_File_Out->setCursorPosition(0);
}

void Varnel_Entier::refreshDrives()
{
    drives_ = Drives::fromSystem(drives_.startFolder());
    Drv_In->setDrives(drives_, drives_.driveOf(Dir_In->path()));
    Drv_Out->setDrives(drives_, drives_.driveOf(Dir_Out->path()));
}

// A drive list changed: its folder list moves to the drive's current folder.
void Varnel_Entier::followDrive(DriveList* drives, FolderList* folders)
{
    QString reason;
    if (!folders->setDrive(drives->drive(), &reason))
        listFailure(QStringLiteral("Le lecteur « %1 » n'est pas prêt : %2.")
                        .arg(QDir::toNativeSeparators(drives->drive()), reason),
                    drives, folders);
}

// A folder list changed: its file list shows that folder.
void Varnel_Entier::followFolder(FolderList* folders, FileList* files, DriveList* drives)
{
    QString reason;
    if (!files->setFolder(folders->path(), &reason))
        listFailure(QStringLiteral("Le dossier « %1 » ne peut pas être lu : %2.")
                        .arg(QDir::toNativeSeparators(folders->path()), reason),
                    drives, folders);
}

void Varnel_Entier::setOutputSideOpen(bool open)
{
    const TextColour colour = open ? TextColour::WindowText : TextColour::Grey;
    Drv_Out->setEnabled(open);
    Drv_Out->setTextColour(colour);
    Dir_Out->setEnabled(open);
    Dir_Out->setTextColour(colour);
    File_Out->setEnabled(open);
    Txt_File_Out->setEnabled(open);
    Bt_Sauve->setEnabled(open);
}

void Varnel_Entier::setComment(const QString& text)
{
    Lbl_Commentaire_Fichier->setText(text);
    Lbl_Commentaire_Fichier->setAccessibleDescription(text);
    Lbl_Commentaire_Fichier->setToolTip(text == kPlaceholder
                                            ? QString()
                                            : u"<p style='white-space:pre'>"_qs +
                                                  text.toHtmlEscaped() + u"</p>"_qs);
}

void Varnel_Entier::refuseGeneration(const contour::Message& message)
{
    tell(message);
    setComment(kPlaceholder.toString());
    Bt_Process->setEnabled(false);
}

void Varnel_Entier::clearAndDrawAxes(DrawingSurface* surface, float ordinateTop,
                                     float ordinateBottom)
{
    surface->clear();
    surface->segment(-0.03f, 0, 1.03f, 0, kAxes);
    surface->segment(0, ordinateTop, 0, ordinateBottom, kAxes);
    describePlot(surface, Plot::Axes);
}

void Varnel_Entier::describePlot(DrawingSurface* surface, Plot plot, int points)
{
    const QString count = points == 1 ? u"1 point"_qs : QStringLiteral("%1 points").arg(points);
    switch (plot) {
    case Plot::Empty:
        surface->setAccessibleDescription(u"Vide"_qs);
        break;
    case Plot::Axes:
        surface->setAccessibleDescription(u"Axes seuls"_qs);
        break;
    case Plot::HalfContour:
        surface->setAccessibleDescription(
            QStringLiteral("Demi-varnel de %1, tracé en bleu").arg(count));
        break;
    case Plot::WholeContour:
        surface->setAccessibleDescription(
            QStringLiteral("Varnel entier de %1, tracé en rouge").arg(count));
        break;
    }
}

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
    if (!path.endsWith(u".dat"_qs, Qt::CaseInsensitive))
        return std::nullopt;
    return path;
}

} // namespace

void Varnel_Entier::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void Varnel_Entier::dragMoveEvent(QDragMoveEvent* event)
{
    const auto path = draggedDatPath(event->mimeData());
    if (!saving_ && path && isRegularFile(*path))
        event->acceptProposedAction();
    else
        event->ignore();
}

// As if the user had picked the file's drive, opened its folder and selected it: the change and
// selection handlers run. A drop that was offered but cannot be honoured says why.
void Varnel_Entier::dropEvent(QDropEvent* event)
{
    const auto path = draggedDatPath(event->mimeData());
    if (!path || saving_) {
        event->ignore(); // never accepted while dragged
        return;
    }
    // A modal box inside the drop would keep the program the file came from waiting for the
    // drop to end: what the drop has to say is shown just after it.
    QList<contour::Message> said;
    heldMessages_ = &said;
    const bool selected =
        selectInputFile(*path, u"Dépôt impossible"_qs, u"ne peut pas être choisi"_qs);
    heldMessages_ = nullptr;
    if (selected)
        event->acceptProposedAction();
    else
        event->ignore();
    if (!said.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, said] {
                whenNotSaving([this, said] {
                    for (const contour::Message& message : said)
                        messages_->show(message);
                });
            },
            Qt::QueuedConnection);
    }
}

void Varnel_Entier::openFile(const QString& path)
{
    if (saving_) {
        whenNotSaving([this, path] { openFile(path); });
        return;
    }
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!selectInputFile(file, u"Ouverture impossible"_qs, u"ne peut pas être ouvert"_qs))
        return;
    File_In->setFocus(); // where a double-click would have left it
    File_In_DblClick();
}

bool Varnel_Entier::selectInputFile(const QString& path, const QString& title,
                                    const QString& cannot)
{
    const auto refuse = [&](const QString& reason) {
        tell(contour::critical(QStringLiteral("Le fichier « %1 » %2 : %3.")
                                   .arg(QDir::toNativeSeparators(path), cannot, reason),
                               title));
        return false;
    };
    QString reason;
    if (!isRegularFile(path, &reason))
        return refuse(reason);
    // Listed as the system stores it: on Windows another case or a short name finds the file.
    const QFileInfo file(contour::nameOnDisk(path));
    // The input list offers DAT files only: another file could be neither shown nor loaded.
    if (!QDir::match(File_In->pattern(), file.fileName()))
        return refuse(QStringLiteral("seuls les fichiers « %1 » peuvent être chargés")
                          .arg(File_In->pattern()));
    const QString folder = file.absolutePath();
    Drv_In->setDrive(drives_.driveOf(folder));
    if (!Dir_In->setPath(folder, &reason)) {
        listFailure(cannotOpen(folder, reason), Drv_In, Dir_In);
        return false;
    }
    Drv_In->restoreDrive(drives_.driveOf(Dir_In->path()));
    // The folder shown may already be the file's: it is listed again to find a new file.
    if (File_In->selectName(file.fileName()))
        return true;
    if (File_In->folder() == Dir_In->path()) {
        File_In->refresh();
        if (File_In->selectName(file.fileName()))
            return true;
    }
    return refuse(u"il n'est pas dans la liste des fichiers du dossier"_qs);
}

void Varnel_Entier::tell(const contour::Message& message)
{
    if (heldMessages_)
        heldMessages_->append(message);
    else
        messages_->show(message);
}

void Varnel_Entier::listFailure(const QString& text, DriveList* drives, FolderList* folders)
{
    tell(contour::critical(text, kListFailureTitle));
    drives->restoreDrive(drives_.driveOf(folders->path()));
}

} // namespace window
