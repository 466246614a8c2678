// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Controls.h"

#include "window/DrawingSurface.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace window {

QWidget* makeControl(const ControlSpec& entry, QWidget* parent, const Drives& drives,
                     const QPixmap& indicator)
{
    QWidget* control = nullptr;
    const QString caption = entry.caption.toString();
    switch (entry.kind) {
    case ControlKind::Label: {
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
        auto* text = new QLineEdit(caption, parent);
        text->setAcceptDrops(false); // a file dropped there is meant for the window
        control = text;
        break;
    }
    case ControlKind::DriveList:
        control = new DriveList(parent);
        break;
    case ControlKind::FolderList:
        control = new FolderList(drives, parent);
        break;
    case ControlKind::FileList: {
        auto* files = new FileList(parent);
        files->setPattern(caption);
        control = files;
        break;
    }
    case ControlKind::DrawingSurface:
        control = new DrawingSurface(parent);
        control->setFocusPolicy(Qt::NoFocus);
        break;
    case ControlKind::Image: {
        auto* image = new QLabel(parent);
        image->setPixmap(indicator);
        control = image;
        break;
    }
    }
    return control;
}

} // namespace window
