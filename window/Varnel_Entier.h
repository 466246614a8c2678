// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/FileWrite.h"
#include "contour/WorkingState.h"
#include "window/Drives.h"
#include "window/FolderContents.h"
#include "window/MessageSink.h"
#include "window/VolumeWorkers.h"

#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace contour {
struct HalfContourRead;
}

namespace window {

class Column;
class DrawingSurface;
class DriveWatch;
class DriveList;
class FileList;
class FolderList;

// The program's one window: choose a half-contour file, load it, generate the whole contour,
// choose where to save it, save.
class Varnel_Entier : public QWidget
{
    Q_OBJECT

public:
    // Messages go to the given sink, or to real message boxes when there is none.
    explicit Varnel_Entier(Drives drives, MessageSink* messages = nullptr,
                           QWidget* parent = nullptr);
    ~Varnel_Entier() override;

    const contour::WorkingState& state() const { return state_; }

    // A file handed to the program (« Ouvrir avec », a file dropped on its icon): selected in
    // File_In, then loaded as a double-click on it does. A file that cannot be is told why.
    void openFile(const QString& path);

    // Whether the window waits for a disk: a list's folder, a load or a save. Tests wait for
    // settled() rather than for a time.
    bool waiting() const;

    QLabel* Label1 = nullptr;
    QLabel* Lbl_Commentaire_Fichier = nullptr;
    DriveList* Drv_In = nullptr;
    FileList* File_In = nullptr;
    DrawingSurface* Trace_In = nullptr;
    FolderList* Dir_In = nullptr;
    DrawingSurface* Trace_Out = nullptr;
    QLabel* Img_Charger = nullptr;
    QPushButton* Bt_Charge = nullptr;
    QLabel* Img_Generer = nullptr;
    QPushButton* Bt_Process = nullptr;
    QLabel* Label2 = nullptr;
    DriveList* Drv_Out = nullptr;
    FileList* File_Out = nullptr;
    FolderList* Dir_Out = nullptr;
    QLabel* Img_Sauver = nullptr;
    QPushButton* Bt_Sauve = nullptr;
    QLineEdit* Txt_File_Out = nullptr;

public slots:
    void Form_Load();
    void File_In_Click();
    void File_In_DblClick();
    void Bt_Charge_Click();
    void Bt_Process_Click();
    void Bt_Sauve_Click();
    void Drv_In_Change();
    void Dir_In_Change();
    void Drv_Out_Change();
    void Dir_Out_Change();
    void File_Out_Click();
    // F1: the program's version, copyright, licence and absence of warranty.
    void showAbout();

signals:
    // Nothing is waited for any more: every list shows what was asked, loads and saves are told.
    void settled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void showStart(FolderContents read);
    void connectControls();

    void setOutputSideOpen(bool open);
    void setComment(const QString& text);
    void showLoad(const contour::HalfContourRead& read);
    void refuseGeneration(const contour::Message& message);
    void clearAndDrawAxes(DrawingSurface* surface, float ordinateTop, float ordinateBottom);
    // A drive or folder that cannot be shown: the user is told, and the column goes back to
    // the drive and folder it showed last.
    void listFailure(const QString& text, Column& column);
    // Selects a file in the input lists as the user would, then chosen(true); chosen(false),
    // having said why under the given title (« … ne peut pas être <cannot> : <reason>. »), when
    // it cannot. False when that is known at once.
    bool selectInputFile(const QString& path, const QString& title, const QString& cannot,
                         std::function<void(bool)> chosen = {});
    // Shows a message, or holds it while a drop is under way.
    void tell(const contour::Message& message);
    // A load or a save that did not answer at once: the window says it is busy and keeps
    // repainting, but takes nothing (no input, no drop, no action of a screen reader) until it
    // ends.
    void beginWork();
    void endWork();
    // A save past its deadline: the user is told that the medium does not answer and that the
    // earlier file is untouched, and waits on or gives the save up. True once given up: the save
    // then never changes the file, whenever the medium answers.
    bool askAboutStuckSave();
    // A load not answered at once: the window greyed until it answers or until the deadline.
    void waitForLoad();
    // The user has moved on: a load still asked for is dropped, its answer never shown.
    void forgetLoad();
    // Runs now, or once the load or save under way ends: nothing may start inside it.
    void whenNotBusy(std::function<void()> work);
    void checkSettled();

    Drives drives_;
    VolumeWorkers workers_;
    VolumeWorkers::Ticket startRead_ = 0; // the start folder's read
    VolumeWorkers::Ticket fileLook_ = 0;  // a file handed over or dropped, looked at
    Column* in_ = nullptr;
    Column* out_ = nullptr;
    DriveWatch* watch_ = nullptr;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    MessageSink* messages_;
    QList<contour::Message>* heldMessages_ = nullptr;
    bool busy_ = false;   // a load or a save is under way
    bool saving_ = false; // a save
    bool greyed_ = false; // … and the window says so
    bool closeAfterSave_ = false;
    bool saveStuck_ = false; // the save has outlasted the deadline
    VolumeWorkers::Ticket saveTicket_ = 0;
    VolumeWorkers::Ticket loadTicket_ = 0; // a load still asked for, of:
    QString loadFile_;
    std::shared_ptr<contour::SaveGate> saveGate_;
    bool draggedFile_ = false; // what is dragged is a regular file, as far as is known
    QPointer<QWidget> focusBeforeWork_;
    QLabel* closingNote_ = nullptr;
    QList<std::function<void()>> afterWork_;
    QLocale locale_ = QLocale::system();
    contour::WorkingState state_;
};

} // namespace window
