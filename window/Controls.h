// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Layout.h"

class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QRect;
class QString;
class QWidget;

namespace window {

class DrawingSurface;
class DriveList;
class Drives;
class FileList;
class FolderList;

// The window's controls, by the names its layout gives them.
struct WindowControls
{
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

    // The controls a window already has, found by their names.
    static WindowControls of(const QWidget* window);
};

// Shows a half contour's comment in the comment label, whole in its tooltip (the placeholder
// alone has none), and for screen readers.
void showComment(QLabel* label, const QString& text);

// The note over the window's lower plot that says it closes once the file being saved is written.
QLabel* makeClosingNote(QWidget* window, const QRect& over);

// Makes the window's controls from its layout table, each with its place, name, caption, state
// and place in the tab order, then gives them what their layout entries do not say.
WindowControls makeControls(QWidget* window, const Drives& drives);

// A control of the window, of the kind its layout entry names, with its caption (or file
// pattern, or picture): what each kind needs beyond its place, name and state.
QWidget* makeControl(const ControlSpec& entry, QWidget* parent, const Drives& drives,
                     const QPixmap& indicator);

} // namespace window
