// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QRect>
#include <QStringView>

#include <array>

namespace window {

// 1440 twips make an inch, so 15 twips make a pixel at 96 pixels per inch.
inline constexpr int kTwipsPerPixel = 15;
// The window's client area, in twips.
inline constexpr int kClientWidth = 8250;
// 8250 by 6090 twips give a client area of 550 by 406 pixels through pixels()'s division.
inline constexpr int kClientHeight = 6090;

enum class ControlKind
{
    Label,
    CommandButton,
    TextBox,
    DriveList,
    FolderList,
    FileList,
    DrawingSurface,
    Image
};

// One control of the window as it stands when the window is created.
struct ControlSpec
{
    QStringView name;
    ControlKind kind;
    // Bt_Charge, at 600, 2400, 3735, 375, lands at 40, 160 and measures 249 by 25 pixels.
    int left, top, width, height; // twips, from the client area's top-left corner
    // For the two FileList entries this is the pattern "*.dat", the same as FileList's default
    // pattern_.
    QStringView caption;          // caption, text or file pattern
    QStringView accessibleName;   // what a screen reader calls it
    // At creation the whole output side and the three buttons are disabled, and the three Img_
    // pictures are hidden.
    bool enabled;
    bool visible;
    // The fifteen controls other than the images take each of 0 to 14 once: Label1, Drv_In,
    // Dir_In, File_In, Bt_Charge then the two drawing surfaces lead, and Lbl_Commentaire_Fichier
    // comes last.
    int tab; // place in the focus order, -1 for none
};

// The caption Lbl_Commentaire_Fichier shows before any file's comment is known.
inline constexpr QStringView kPlaceholder = u"-- Commentaire du fichier à traiter --";

// Top of the window to the bottom.
// clang-format off
inline constexpr std::array<ControlSpec, 18> kLayout{{
    // name                        kind                          left   top  width height  caption                                      accessible name                          enabled visible tab
    {u"Label1",                    ControlKind::Label,             120,   120,  1215,   255, u"Fichier à traiter",                        u"Fichier à traiter",                    true,  true,    0},
    {u"Lbl_Commentaire_Fichier",   ControlKind::Label,            4440,   120,  3495,   255, kPlaceholder,                                u"Commentaire du fichier",               true,  true,   14},
    {u"Drv_In",                    ControlKind::DriveList,         120,   360,  1935,   315, u"",                                         u"Lecteur du fichier à traiter",         true,  true,    1},
    {u"File_In",                   ControlKind::FileList,         2160,   360,  2175,  2040, u"*.dat",                                    u"Fichiers à traiter",                   true,  true,    3},
    {u"Trace_In",                  ControlKind::DrawingSurface,   4440,   360,  3750,  1950, u"",                                         u"Tracé du demi-varnel",                 true,  true,    5},
    {u"Dir_In",                    ControlKind::FolderList,        120,   720,  1935,  1665, u"",                                         u"Dossier du fichier à traiter",         true,  true,    2},
    {u"Trace_Out",                 ControlKind::DrawingSurface,   4440,  2280,  3750,  3750, u"",                                         u"Tracé du varnel entier",               true,  true,    6},
    {u"Img_Charger",               ControlKind::Image,               0,  2400,   450,   450, u"",                                         u"Étape suivante : charger",             true,  false,  -1},
    {u"Bt_Charge",                 ControlKind::CommandButton,     600,  2400,  3735,   375, u"Charger le fichier \"Demi-Varnel\"",       u"Charger le fichier Demi-Varnel",       false, true,    4},
    {u"Img_Generer",               ControlKind::Image,               0,  2760,   450,   450, u"",                                         u"Étape suivante : générer",             true,  false,  -1},
    {u"Bt_Process",                ControlKind::CommandButton,     600,  2760,  3735,   375, u"Générer le fichier \"Varnel Entier\"",     u"Générer le fichier Varnel Entier",     false, true,    7},
    {u"Label2",                    ControlKind::Label,             120,  3240,  1335,   255, u"Fichier à sauver",                         u"Fichier à sauver",                     true,  true,    8},
    {u"Drv_Out",                   ControlKind::DriveList,         120,  3480,  1935,   315, u"",                                         u"Lecteur du fichier à sauver",          false, true,    9},
    {u"File_Out",                  ControlKind::FileList,         2160,  3480,  2175,  2040, u"*.dat",                                    u"Fichiers du dossier de sauvegarde",    false, true,   11},
    {u"Dir_Out",                   ControlKind::FolderList,        120,  3840,  1935,  1665, u"",                                         u"Dossier du fichier à sauver",          false, true,   10},
    {u"Img_Sauver",                ControlKind::Image,               0,  5640,   450,   450, u"",                                         u"Étape suivante : sauver",              true,  false,  -1},
    {u"Bt_Sauve",                  ControlKind::CommandButton,     600,  5640,  1455,   375, u"Sauver le fichier",                        u"Sauver le fichier",                    false, true,   13},
    {u"Txt_File_Out",              ControlKind::TextBox,          2160,  5640,  2175,   375, u"-- Nouveau fichier --",                    u"Nom du fichier à sauver",              false, true,   12},
}};
// clang-format on

constexpr QRect pixels(const ControlSpec& entry)
{
    // Integer division truncates any remainder below 15 twips; every value in kLayout is a
    // multiple of 15, so none is lost: Label1's 120, 120, 1215, 255 becomes 8, 8, 81, 17.
    return {entry.left / kTwipsPerPixel, entry.top / kTwipsPerPixel, entry.width / kTwipsPerPixel,
            entry.height / kTwipsPerPixel};
}

} // namespace window
