// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"

#include <QString>

class QWidget;

namespace window {

// Where the window's modal messages go. The program shows real message boxes; tests put a
// recorder here so that nothing ever waits for a click.
class MessageSink
{
public:
    // A question with two answers, the first one the default.
    struct Question
    {
        QString title;
        QString text;
        QString first;
        QString second;
    };

    virtual ~MessageSink() = default;
    virtual void show(const contour::Message& message) = 0;
    // True for the first answer, false for the second.
    virtual bool ask(const Question& question) = 0;
};

// A QMessageBox with OK only: the critical-stop icon for style 16, no icon for style 0. A
// question: a warning with its two buttons.
class MessageBoxes final : public MessageSink
{
public:
    explicit MessageBoxes(QWidget* parent) : parent_(parent) {}
    void show(const contour::Message& message) override;
    bool ask(const Question& question) override;

private:
    QWidget* parent_;
};

} // namespace window
