// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

namespace window {

// The controls among the window's own whose fixed text (a label's caption, a button's text, a
// text box's text) would not show whole in its box with this font.
QStringList captionsCutOff(const QWidget* window, const QFont& font);

// The preferred font's family at the largest size not above the preferred one at which every
// fixed text of the window shows whole: the boxes keep their places and sizes, so a desktop
// whose default font is larger than the window was drawn for gets smaller text rather than cut
// captions. The smallest size tried is returned if even that does not fit.
QFont fontFittingCaptions(const QWidget* window, const QFont& preferred);

} // namespace window
