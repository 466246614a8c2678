// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The program's own start-up, as app/main.cpp does it, ended at the first paint; in the folder
// given, or the current one.
#include "FirstPaint.h"

#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>
#include <QFile>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel-entier"));
    window::Varnel_Entier window(
        window::Drives::fromSystem(argc > 1 ? QFile::decodeName(argv[1]) : QDir::currentPath()));
    FirstPaint end;
    window.installEventFilter(&end);
    window.show();
    return QApplication::exec();
}
