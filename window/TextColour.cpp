// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/TextColour.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <initializer_list>

namespace window {

void applyTextColour(QWidget* widget, TextColour colour)
{
    // The colour is taken from the application's palette for this widget, not from its own, so a
    // colour set by an earlier call never feeds the next choice.
    const QPalette system = QApplication::palette(widget);
    const QColor text = colour == TextColour::Grey
                            ? system.color(QPalette::Disabled, QPalette::Text)
                            : system.color(QPalette::Active, QPalette::WindowText);
    QPalette palette = widget->palette();
    // The same colour goes to all three text roles in every group, so the text keeps it whether
    // the widget is active, inactive or disabled.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, text);
    }
    widget->setPalette(palette);
}

} // namespace window
