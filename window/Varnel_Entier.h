// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/WorkingState.h"
#include "window/Drives.h"
#include "window/MessageSink.h"

#include <QLocale>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace window {

class DrawingSurface;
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

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Plot
    {
        Empty,
        Axes,
        HalfContour,
        WholeContour
    };

    void createControls();
    void fillLists();
    void connectControls();

    // Reads the machine's drives again, so that a drive plugged in or removed since shows as
    // such; each list keeps showing the drive of its folder, and no handler runs.
    void refreshDrives();
    void followDrive(DriveList* drives, FolderList* folders);
    void followFolder(FolderList* folders, FileList* files, DriveList* drives);
    void setOutputSideOpen(bool open);
    void setComment(const QString& text);
    void refuseGeneration(const contour::Message& message);
    void clearAndDrawAxes(DrawingSurface* surface, float ordinateTop, float ordinateBottom);
    // What a screen reader says the plot shows.
    void describePlot(DrawingSurface* surface, Plot plot, int points = 0);
    // A drive or folder that cannot be shown: the user is told, and the column goes back to
    // the drive and folder it showed last.
    void listFailure(const QString& text, DriveList* drives, FolderList* folders);
    // Selects a file in the input lists as the user would; false, having said why under the
    // given title (« … ne peut pas être <cannot> : <reason>. »), when it cannot.
    bool selectInputFile(const QString& path, const QString& title, const QString& cannot);
    // Shows a message, or holds it while a drop is under way.
    void tell(const contour::Message& message);
    // Runs now, or once the save that is waiting for another program ends: nothing may start
    // inside it.
    void whenNotSaving(std::function<void()> work);

    Drives drives_;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    MessageSink* messages_;
    QList<contour::Message>* heldMessages_ = nullptr;
    bool saving_ = false;
    QList<std::function<void()>> afterSave_;
    QLocale locale_ = QLocale::system();
    contour::WorkingState state_;
};

} // namespace window
