// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"
#include "contour/WorkingState.h"
#include "window/Controls.h"
#include "window/Drives.h"
#include "window/FileJobs.h"
#include "window/FolderContents.h"
#include "window/MessageSink.h"
#include "window/VolumeWorkers.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace contour {
struct HalfContourRead;
}

namespace window {

class Column;
class DrawingSurface;
class DriveWatch;
class HandOver;

// The program's one window: choose a half-contour file, load it, generate the whole contour,
// choose where to save it, save. Its controls and handlers are its own: tests and users reach
// them through the controls.
class Varnel_Entier : public QWidget, private WindowControls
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

signals:
    // Nothing is waited for any more: every list shows what was asked, loads and saves are told.
    void settled();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Once the window has been painted the first time: what it needs only later (the drives'
    // names and readiness) is asked for.
    bool event(QEvent* event) override;

private slots:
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

private:
    // What the window is doing with a disk. A load or a save under way greys it (once its disk
    // has not answered within the window's patience) and it takes nothing meanwhile: no input,
    // no drop, no action of a screen reader. A load past its deadline gives the window back and
    // the window is Idle again, the load still asked for by the jobs; a save is waited for,
    // until it ends or the user gives it up, and then the window closes if asked to meanwhile.
    enum class Work
    {
        Idle,
        Loading,
        Saving,
        SavingThenClosing
    };

    void showStart(FolderContents read);
    void connectControls();
    void loaded(const contour::HalfContourRead& read);
    void loadOverdue(const QString& file);
    void saved(const contour::Message& message, const QString& written);

    void setOutputSideOpen(bool open);
    void refuseGeneration(const contour::Message& message);
    // A drive or folder that cannot be shown: the user is told, and the column goes back to
    // the drive and folder it showed last.
    void listFailure(const QString& text, Column& column);
    void tell(const contour::Message& message);
    // A save past its deadline: the user is told that the medium does not answer and that the
    // earlier file is untouched, and waits on or gives the save up. True once given up: the save
    // then never changes the file, whenever the medium answers.
    bool askAboutStuckSave();
    // The work under way: greyed when it waits for a disk (grey), given back when Idle.
    void setWork(Work work, bool grey = false);
    // Runs now, or once the load or save under way ends: nothing may start inside it.
    void whenNotBusy(std::function<void()> work);
    void checkSettled();

    Drives drives_;
    VolumeWorkers workers_;
    FileJobs jobs_{workers_};
    VolumeWorkers::Ticket startRead_ = 0; // the start folder's read
    Column* in_ = nullptr;
    Column* out_ = nullptr;
    DriveWatch* watch_ = nullptr;
    HandOver* handOver_ = nullptr;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    MessageSink* messages_;
    Work work_ = Work::Idle;
    QPointer<QWidget> focusBeforeWork_;
    QLabel* closingNote_ = nullptr;
    QList<std::function<void()>> afterWork_;
    QLocale locale_ = QLocale::system();
    bool painted_ = false;
    contour::WorkingState state_;
};

} // namespace window
