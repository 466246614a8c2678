// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/MessageSink.h"

#include <QMessageBox>
#include <QPushButton>

namespace window {

// Any style other than Critical gets no icon; with OK as the only button, exec's result carries no
// choice and is ignored.
void MessageBoxes::show(const contour::Message& message)
{
    const auto icon = message.style == contour::MessageStyle::Critical ? QMessageBox::Critical
                                                                       : QMessageBox::NoIcon;
    QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, parent_);
    box.exec();
}

bool MessageBoxes::ask(const Question& question)
{
    // NoButton leaves the box with just the two buttons added below; the first gets AcceptRole and
    // is the default, so Enter picks it.
    QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton,
                    parent_);
    QPushButton* const first = box.addButton(question.first, QMessageBox::AcceptRole);
    box.addButton(question.second, QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.exec();
    // Anything but a click on the first button, a null clickedButton included, returns false and
    // so counts as the second answer.
    return box.clickedButton() == first;
}

} // namespace window
