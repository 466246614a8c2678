// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"
#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    // Given anything to do, the program converts without a window.
    if (argc > 1)
        return runCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel-entier"));
    // No display name: the window system would add it to the caption.
    window::Varnel_Entier window(window::Drives::fromSystem(QDir::currentPath()));
    window.show();
    return QApplication::exec();
}
