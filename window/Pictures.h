// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QIcon>
#include <QImage>

namespace window {

// The arrow beside the button to press next: 30 x 30, a rounded square framed in slate blue and
// filled pale yellow, a light-green arrow pointing right; transparent outside the frame. Drawn
// with as many pixels as the screen's ratio gives, for high-density screens.
QImage indicatorPicture(qreal devicePixelRatio = 1.0);

// The program's icon at a given size (32 is its native one): a yellow ring, blue above and red
// below, crossed by the axes, with a small green version mark, on white.
QImage iconPicture(int size = 32);
QIcon programIcon();

// The folder list's pictures, 16 x 16: an open folder for the current folder and those above
// it, a closed one for its subfolders. Drawn here rather than taken from the style, which
// decodes its own images at start-up.
QIcon folderIcon(bool open);

} // namespace window
