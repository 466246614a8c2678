// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/MessageSink.h"

#include <QMessageBox>

namespace window {

void MessageBoxes::show(const contour::Message& message)
{
    const auto icon = message.style == contour::MessageStyle::Critical ? QMessageBox::Critical
                                                                       : QMessageBox::NoIcon;
    QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, parent_);
    box.exec();
}

} // namespace window
