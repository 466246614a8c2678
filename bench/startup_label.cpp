// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// For information: the minimal program with one line of text, which makes it load the fonts.
#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Fichier à traiter"));
    window.resize(550, 406);
    FirstPaint end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
