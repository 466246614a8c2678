// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "window/Layout.h"

class QPixmap;
class QWidget;

namespace window {

class Drives;

// A control of the window, of the kind its layout entry names, with its caption (or file
// pattern, or picture): what each kind needs beyond its place, name and state.
QWidget* makeControl(const ControlSpec& entry, QWidget* parent, const Drives& drives,
                     const QPixmap& indicator);

} // namespace window
