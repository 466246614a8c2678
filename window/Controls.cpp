// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Controls.h"

#include "window/DrawingSurface.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/Pictures.h"
#include "window/TextColour.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <array>
#include <iterator>
#include <map>
#include <type_traits>
#include <utility>

namespace window {

QWidget* makeControl(const ControlSpec& entry, QWidget* parent, const Drives& drives,
                     const QPixmap& indicator)
{
    QWidget* control = nullptr;
    const QString caption = entry.caption.toString();
    switch (entry.kind) {
    case ControlKind::Label: {
        // Plain text, so a caption containing '<' or '&' shows as written and is not read as rich
        // text.
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        control = label;
        break;
    }
    case ControlKind::CommandButton: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(true); // Enter presses the focused button, as Space does
        control = button;
        break;
    }
    case ControlKind::TextBox: {
        // A text box starts with its layout caption as its text.
        auto* text = new QLineEdit(caption, parent);
        text->setAcceptDrops(false); // a file dropped there is meant for the window
        control = text;
        break;
    }
    // A drive list takes no caption; its drives are given later.
    case ControlKind::DriveList:
        control = new DriveList(parent);
        break;
    case ControlKind::FolderList:
        control = new FolderList(drives, parent);
        break;
    case ControlKind::FileList: {
        auto* files = new FileList(parent);
        // For a file list the layout's caption is its file pattern.
        files->setPattern(caption);
        control = files;
        break;
    }
    case ControlKind::DrawingSurface:
        control = new DrawingSurface(parent);
        // A drawing surface takes no focus, which keeps it out of the tab order built in
        // makeControls.
        control->setFocusPolicy(Qt::NoFocus);
        break;
    case ControlKind::Image: {
        auto* image = new QLabel(parent);
        // Every image gets the same indicator pixmap, made once by makeControls.
        image->setPixmap(indicator);
        control = image;
        break;
    }
    }
    return control;
}

void showComment(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
    // The tooltip is HTML-escaped inside a paragraph with white-space:pre, so "a<b" shows as
    // written and the comment's line breaks and spaces are kept; the placeholder gets an empty
    // tooltip.
    label->setToolTip(
        text == kPlaceholder
            ? QString()
            : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
}

QLabel* makeClosingNote(QWidget* window, const QRect& over)
{
    auto* const note = new QLabel(QStringLiteral("Enregistrement en cours : la fenêtre se fermera "
                                                 "une fois le fichier écrit."),
                                  window);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setAutoFillBackground(true);
    note->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Inset 20 pixels left and right and 40 top and bottom: over a 400×200 rectangle the note is
    // 360×120.
    note->setGeometry(over.adjusted(20, 40, -20, -40));
    return note;
}

WindowControls WindowControls::of(const QWidget* window)
{
    WindowControls controls;
    // The generic lambda takes the member's pointee type, so findChild looks for that class; a
    // direct child with the right name but another class is not found. Q_ASSERT checks this only
    // in debug builds.
    const auto find = [window](auto*& member, const char16_t* name) {
        member = window->findChild<std::remove_reference_t<decltype(*member)>*>(
            QString::fromUtf16(name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(member);
    };
    find(controls.Label1, u"Label1");
    find(controls.Lbl_Commentaire_Fichier, u"Lbl_Commentaire_Fichier");
    find(controls.Drv_In, u"Drv_In");
    find(controls.File_In, u"File_In");
    find(controls.Trace_In, u"Trace_In");
    find(controls.Dir_In, u"Dir_In");
    find(controls.Trace_Out, u"Trace_Out");
    find(controls.Img_Charger, u"Img_Charger");
    find(controls.Bt_Charge, u"Bt_Charge");
    find(controls.Img_Generer, u"Img_Generer");
    find(controls.Bt_Process, u"Bt_Process");
    find(controls.Label2, u"Label2");
    find(controls.Drv_Out, u"Drv_Out");
    find(controls.File_Out, u"File_Out");
    find(controls.Dir_Out, u"Dir_Out");
    find(controls.Img_Sauver, u"Img_Sauver");
    find(controls.Bt_Sauve, u"Bt_Sauve");
    find(controls.Txt_File_Out, u"Txt_File_Out");
    return controls;
}

WindowControls makeControls(QWidget* window, const Drives& drives)
{
    // Made once at the application's device pixel ratio and shared by every image control.
    const QPixmap indicator = QPixmap::fromImage(indicatorPicture(qApp->devicePixelRatio()));
    // The map sorts controls by tab index; a second control with the same index replaces the
    // first.
    std::map<int, QWidget*> focusOrder;
    for (const ControlSpec& entry : kLayout) {
        QWidget* const control = makeControl(entry, window, drives, indicator);
        control->setObjectName(entry.name.toString());
        control->setAccessibleName(entry.accessibleName.toString());
        control->setGeometry(pixels(entry));
        control->setEnabled(entry.enabled);
        control->setVisible(entry.visible);
        // Entries with a negative tab, and controls that take no focus such as the drawing
        // surfaces, stay out of the chain.
        if (entry.tab >= 0 && control->focusPolicy() != Qt::NoFocus)
            focusOrder[entry.tab] = control;
    }
    // Each control is linked to the next in index order: tabs 0, 2 and 5 give 0→2→5.
    for (auto it = focusOrder.begin(); std::next(it) != focusOrder.end(); ++it)
        QWidget::setTabOrder(it->second, std::next(it)->second);

    // Looked up only once every control exists, by the names just given.
    const WindowControls c = WindowControls::of(window);
    // The comment label is framed, and shows the whole of a long comment in its tooltip. Its
    // last row lies under Trace_In: the frame is drawn on the rows that show.
    c.Lbl_Commentaire_Fichier->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The height the comment label shares with Trace_In: with 6 pixels of overlap the frame
    // rectangle is shortened by 6.
    const int hidden =
        c.Lbl_Commentaire_Fichier->geometry().intersected(c.Trace_In->geometry()).height();
    c.Lbl_Commentaire_Fichier->setFrameRect(
        c.Lbl_Commentaire_Fichier->rect().adjusted(0, 0, 0, -hidden));
    // Trace_In spans abscissas −0.05 to 1.05, and ordinates from 0.05 at its top down to −0.55 at
    // its bottom.
    c.Trace_In->setUserCoordinates(-0.05, 0.05, 1.1, -0.6);
    // Trace_Out spans the same abscissas, with ordinates from 0.55 at its top down to −0.55 at its
    // bottom.
    c.Trace_Out->setUserCoordinates(-0.05, 0.55, 1.1, -1.1);
    c.Drv_Out->setTextColour(TextColour::Grey);
    c.Dir_Out->setTextColour(TextColour::Grey);
    // Both plots start out described as empty, before anything is drawn.
    c.Trace_In->describe(DrawingSurface::Plot::Empty);
    c.Trace_Out->describe(DrawingSurface::Plot::Empty);
    // The column's title labels each drive list too.
    c.Label1->setBuddy(c.Drv_In);
    // The output column's title is linked to its drive list in the same way.
    c.Label2->setBuddy(c.Drv_Out);
    return c;
}

} // namespace window
