// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The reference: a minimal Qt Widgets program showing one empty window, ended at the first paint.
#include "FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(550, 406);
    FirstPaint end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
