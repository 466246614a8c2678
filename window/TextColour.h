// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

class QWidget;

namespace window {

// The two system colours the lists' text switches between: grey (unavailable) text, as the
// closed output side shows it, and ordinary window text.
enum class TextColour
{
    Grey,
    WindowText
};

void applyTextColour(QWidget* widget, TextColour colour);

} // namespace window
