// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"

class QWidget;

namespace window {

// Where the window's modal messages go. The program shows real message boxes; tests put a
// recorder here so that nothing ever waits for a click.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void show(const contour::Message& message) = 0;
};

// A QMessageBox with OK only: the critical-stop icon for style 16, no icon for style 0.
class MessageBoxes final : public MessageSink
{
public:
    explicit MessageBoxes(QWidget* parent) : parent_(parent) {}
    void show(const contour::Message& message) override;

private:
    QWidget* parent_;
};

} // namespace window
