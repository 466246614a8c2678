// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Varnel_Entier.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/Legal.h"
#include "contour/Title.h"
#include "window/CaptionFit.h"
#include "window/Column.h"
#include "window/DrawingSurface.h"
#include "window/DriveList.h"
#include "window/DriveWatch.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/HandOver.h"
#include "window/Layout.h"
#include "window/Pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace window {

namespace {

const QColor kHalfContour(0, 0, 255);
const QColor kWholeContour(255, 0, 0);

const QString kListFailureTitle = u"Lecteur ou dossier inaccessible"_s;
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
    // The start folder is asked for first, so that it is read while the controls are made: the
    // window waits for it only as long as its patience, counted from here.
    const auto began = std::chrono::steady_clock::now();
    const QString start = drives_.startFolder();
    const QString pattern = std::find_if(kLayout.begin(), kLayout.end(), [](const ControlSpec& e) {
                                return e.name == u"File_In";
                            })->caption.toString();
    startRead_ = workers_.request<FolderContents>(
        start,
        [start, pattern](const contour::PathWalk& where) {
            return readFolder(start, pattern, &where);
        },
        [this](FolderContents read) { showStart(std::move(read)); }, {},
        VolumeWorkers::Waiting::No);
    if (!messages_) {
        ownBoxes_ = std::make_unique<MessageBoxes>(this);
        messages_ = ownBoxes_.get();
    }
    setObjectName(u"Varnel_Entier"_s);
    setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
    setWindowIcon(programIcon());
    static_cast<WindowControls&>(*this) = makeControls(this, drives_);
    // The boxes were drawn for a smaller font than many desktops use.
    setFont(fontFittingCaptions(this, font()));
    in_ = new Column(Drv_In, Dir_In, File_In, drives_, workers_, this);
    out_ = new Column(Drv_Out, Dir_Out, File_Out, drives_, workers_, this);
    watch_ = new DriveWatch(drives_, workers_, {in_, out_}, this);
    for (Column* column : {in_, out_})
        column->drives()->setDrives(drives_, drives_.driveOf(start));
    workers_.waitFor(startRead_, began + VolumeWorkers::patience());
    handOver_ = new HandOver({this, in_, &drives_, &jobs_, [this] { return work_ != Work::Idle; },
                              [this](std::function<void()> work) { whenNotBusy(std::move(work)); },
                              [this](const contour::Message& message) { tell(message); },
                              [this](const QString& folder, const QString& reason) {
                                  listFailure(cannotOpen(folder, reason), *in_);
                              },
                              [this] {
                                  File_In->setFocus(); // where a double-click would have left it
                                  File_In_DblClick();
                              }},
                             this);
    connectControls();
    Form_Load();
    Drv_In->setFocus();
}

Varnel_Entier::~Varnel_Entier() = default;

// Both columns show the folder the program started in, from one read, or its drive's root if it
// cannot be listed; a column asked for another folder meanwhile keeps to it.
void Varnel_Entier::showStart(FolderContents read)
{
    if (read.refusal) {
        if (!in_->asked())
            in_->moveTo(
                drives_.driveOf(drives_.startFolder()), [](const QString&) {},
                [this] {
                    in_->showFiles();
                    if (!out_->asked()) {
                        out_->show(in_->shown());
                        out_->showFiles();
                    }
                });
        return;
    }
    for (Column* column : {out_, in_}) {
        if (column->asked())
            continue;
        column->show(read);
        column->showFiles();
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
    connect(Drv_In, &DriveList::aboutToShowDrives, watch_, &DriveWatch::refresh);
    connect(Drv_Out, &DriveList::aboutToShowDrives, watch_, &DriveWatch::refresh);
    connect(&workers_, &VolumeWorkers::answered, this, &Varnel_Entier::checkSettled);
    connect(&jobs_, &FileJobs::loaded, this, &Varnel_Entier::loaded);
    connect(&jobs_, &FileJobs::loadOverdue, this, &Varnel_Entier::loadOverdue);
    connect(&jobs_, &FileJobs::saved, this, &Varnel_Entier::saved);
    connect(&jobs_, &FileJobs::saveOverdue, this, &Varnel_Entier::askAboutStuckSave);
    connect(&jobs_, &FileJobs::volumeAnswered, watch_, &DriveWatch::noteAnswer);
    // F1: who made the program, its licence and its warranty, in a box of its own.
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &Varnel_Entier::showAbout);
    for (Column* column : {in_, out_}) {
        connect(column->folders(), &FolderList::openRequested, this,
                [this, column](const QString& folder) {
                    column->moveTo(folder, [this, column, folder](const QString& reason) {
                        listFailure(cannotOpen(folder, reason), *column);
                    });
                });
        connect(column, &Column::volumeAnswered, watch_, &DriveWatch::noteAnswer);
    }
}

void Varnel_Entier::showAbout()
{
    whenNotBusy([this] {
        tell({QStringLiteral("Varnel entier %1\n%2\n\n%3")
                  .arg(contour::versionNumber(), QString::fromUtf16(kPurpose),
                       contour::legalNotice()),
              u"À propos de Varnel entier"_s, contour::MessageStyle::Plain});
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
    if (!jobs_.loading(state_.Fichier_In))
        jobs_.forgetLoad();
}

// A file is double-clicked (or Enter pressed on it): it is loaded.
void Varnel_Entier::File_In_DblClick()
{
    Bt_Charge->setEnabled(true);
    Bt_Charge_Click();
}

// Load: the half contour is read, checked, stored and drawn, or the file is refused. The file
// is read on its volume's worker. Past the deadline the window takes input again and says that
// the medium does not answer; the load stays asked for, and its answer is shown when it comes,
// unless the user has chosen something else meanwhile. Asked again, it is waited for again,
// never asked twice.
void Varnel_Entier::Bt_Charge_Click()
{
    if (work_ != Work::Idle)
        return;
    const QString file = state_.Fichier_In;
    if (!jobs_.loading(file)) {
        Trace_Out->clear();
        Trace_In->clearWithAxes(0.03f, -0.53f);
        Trace_Out->describe(DrawingSurface::Plot::Empty);
    }
    setWork(Work::Loading);
    if (jobs_.load(file) && work_ == Work::Loading)
        setWork(Work::Loading, true);
}

void Varnel_Entier::loaded(const contour::HalfContourRead& read)
{
    setWork(Work::Idle);
    if (!read.accepted()) {
        contour::storeHalfContour(state_, read, {});
        tell(*read.refusal);
        showComment(Lbl_Commentaire_Fichier, kPlaceholder.toString());
        Bt_Process->setEnabled(false);
        Bt_Charge->setEnabled(false);
        Img_Charger->hide();
        Img_Generer->hide();
        Img_Sauver->hide();
        return;
    }
    showComment(Lbl_Commentaire_Fichier, *read.comment);
    setOutputSideOpen(false);
    contour::storeHalfContour(state_, read, [this](float x1, float y1, float x2, float y2) {
        Trace_In->segment(x1, y1, x2, y2, kHalfContour);
    });
    Trace_In->describe(DrawingSurface::Plot::HalfContour, state_.Nb_In);
    Bt_Process->setEnabled(true);
    Img_Charger->hide();
    Img_Generer->show();
    Img_Sauver->hide();
}

// Past the deadline the window takes input again and says that the medium does not answer.
void Varnel_Entier::loadOverdue(const QString& file)
{
    if (work_ != Work::Loading)
        return;
    setWork(Work::Idle);
    showComment(Lbl_Commentaire_Fichier, kPlaceholder.toString());
    Bt_Process->setEnabled(false);
    Bt_Charge->setEnabled(true);
    Img_Charger->show();
    Img_Generer->hide();
    Img_Sauver->hide();
    tell({QStringLiteral("Le fichier « %1 » ne peut pas encore être ouvert : le support ne "
                         "répond pas. Il sera chargé dès que le support répondra, si vous ne "
                         "choisissez rien d'autre d'ici là.")
              .arg(QDir::toNativeSeparators(file)),
          u"Chargement en attente"_s, contour::MessageStyle::Plain});
}

// Generate: the whole contour is built and drawn, the output side opened on the input
// folder, the title rewritten and a name proposed; or the generation is refused.
void Varnel_Entier::Bt_Process_Click()
{
    Trace_Out->clearWithAxes(0.53f, -0.53f);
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
    Trace_Out->describe(DrawingSurface::Plot::WholeContour, state_.Nb_Out);

    setOutputSideOpen(true);
    Drv_Out->setDrive(Drv_In->drive());
    const QString folder = Dir_In->path();
    out_->moveTo(
        folder,
        [this, folder](const QString& reason) {
            listFailure(cannotOpen(folder, reason), *out_);
            out_->showFiles();
        },
        [this] { out_->showFiles(); });
    Img_Sauver->show();
    Img_Charger->hide();
    Img_Generer->hide();
    Txt_File_Out->setText(contour::rewriteTitle(state_, dimensions.value()));
    Txt_File_Out->setCursorPosition(0); // show the name from its beginning
}

// Save: the whole-contour file is written and the outcome told. It is written on its volume's
// worker; the window waits for it, as it must not be left half-done, until the deadline: then the
// user may wait on, or give it up (askAboutStuckSave).
void Varnel_Entier::Bt_Sauve_Click()
{
    if (work_ != Work::Idle)
        return;
    setWork(Work::Saving);
    if (jobs_.save(state_, File_Out->folder(), Txt_File_Out->text(), locale_) &&
        work_ == Work::Saving)
        setWork(Work::Saving, true);
}

void Varnel_Entier::saved(const contour::Message& message, const QString& written)
{
    const bool closing = work_ == Work::SavingThenClosing;
    state_.Fichier_Out = written;
    setWork(Work::Idle);
    tell(message);
    // The new file shows in the output list, confirmed or not; nothing else changes.
    if (message.style == contour::MessageStyle::Plain ||
        message.title == QStringView(contour::kUnconfirmedSaveTitle))
        out_->readAgain([this](const QStringList& names) { File_Out->refill(names); });
    if (closing)
        close();
}

bool Varnel_Entier::askAboutStuckSave()
{
    if (!jobs_.saving())
        return false;
    const QString file = contour::joinedPath(File_Out->folder(), Txt_File_Out->text());
    const bool waitOn = messages_->ask(
        {u"Le support ne répond pas"_s,
         QStringLiteral("Le support ne répond pas : le fichier « %1 » n'est pas encore "
                        "enregistré, et le fichier qui porte ce nom, s'il existe, est intact.\n\n"
                        "Attendre que le support réponde, ou abandonner la sauvegarde ?")
             .arg(file),
         u"Attendre"_s, u"Abandonner"_s});
    if (waitOn || !jobs_.saving()) // answered meanwhile: it was told
        return false;
    if (jobs_.giveUpSave() == FileJobs::GiveUp::TooLate) {
        tell(contour::critical(
            u"La sauvegarde ne peut plus être abandonnée : le nouveau contenu prend déjà la place "
            u"de l'ancien, et le système doit encore le confirmer. La fenêtre attend que le "
            u"support réponde."_s,
            u"Sauvegarde en cours"_s));
        return false;
    }
    if (closingNote_)
        closingNote_->hide();
    setWork(Work::Idle);
    return true;
}

void Varnel_Entier::setWork(Work work, bool grey)
{
    work_ = work;
    if (work != Work::Idle) {
        if (grey && isEnabled()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            focusBeforeWork_ = QApplication::focusWidget();
            setEnabled(false);
        }
        return;
    }
    if (!isEnabled()) {
        setEnabled(true);
        if (focusBeforeWork_)
            focusBeforeWork_->setFocus();
        QApplication::restoreOverrideCursor(); // before a message box shows
    }
    // What arrived meanwhile, in its order.
    for (const auto& work : std::exchange(afterWork_, {}))
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
}

void Varnel_Entier::whenNotBusy(std::function<void()> work)
{
    if (work_ != Work::Idle)
        afterWork_.append(std::move(work));
    else
        work();
}

bool Varnel_Entier::waiting() const
{
    return work_ != Work::Idle || in_->waiting() || out_->waiting() ||
           workers_.pending(startRead_) || handOver_->waiting() || !afterWork_.isEmpty();
}

void Varnel_Entier::checkSettled()
{
    if (!waiting())
        emit settled();
}

// Closing while a file is being saved waits for the save to end, and says so: it must never be
// left half-done; past the deadline, the user may give it up instead. A load is left to its
// worker, its answer dropped.
void Varnel_Entier::closeEvent(QCloseEvent* event)
{
    // A save past its deadline: the same question; given up, the window closes (the process may
    // outlive it until the kernel lets the save's thread go).
    if (!jobs_.saving() || (jobs_.saveIsOverdue() && askAboutStuckSave())) {
        event->accept();
        return;
    }
    event->ignore();
    setWork(Work::SavingThenClosing);
    if (!closingNote_)
        closingNote_ = makeClosingNote(this, Trace_Out->geometry());
    closingNote_->show();
    closingNote_->raise();
}

bool Varnel_Entier::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !std::exchange(painted_, true))
        QTimer::singleShot(0, watch_, &DriveWatch::refresh);
    return QWidget::event(event);
}

void Varnel_Entier::Drv_In_Change()
{
    jobs_.forgetLoad();
    watch_->follow(*in_, [this](const QString& text) { listFailure(text, *in_); });
}

void Varnel_Entier::Dir_In_Change()
{
    jobs_.forgetLoad();
    in_->showFiles();
}

void Varnel_Entier::Drv_Out_Change()
{
    watch_->follow(*out_, [this](const QString& text) { listFailure(text, *out_); });
}

void Varnel_Entier::Dir_Out_Change()
{
    out_->showFiles();
}

// A file is selected in the output list: its name becomes the name to save under.
void Varnel_Entier::File_Out_Click()
{
    Txt_File_Out->setText(File_Out->selectedName());
    Txt_File_Out->setCursorPosition(0);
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

void Varnel_Entier::refuseGeneration(const contour::Message& message)
{
    tell(message);
    showComment(Lbl_Commentaire_Fichier, kPlaceholder.toString());
    Bt_Process->setEnabled(false);
}

void Varnel_Entier::openFile(const QString& path)
{
    handOver_->openFile(path);
}

void Varnel_Entier::tell(const contour::Message& message)
{
    messages_->show(message);
}

void Varnel_Entier::listFailure(const QString& text, Column& column)
{
    tell(contour::critical(text, kListFailureTitle));
    column.drives()->restoreDrive(drives_.driveOf(column.folders()->path()));
}

} // namespace window
