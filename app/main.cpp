// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "CommandLine.h"
#include "contour/FileWrite.h"
#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>

#include <optional>

int main(int argc, char* argv[])
{
    // A file-size limit refuses a save, or a line of output, with its reason; it never ends the
    // program.
    contour::refuseFileSizeSignal();
    useUtf8Characters();
    if (wantsCommandLine(argc, argv))
        return runCommandLine(argc, argv);
#ifdef VARNEL_CONSOLE_PROGRAM
    // The console's program opens no window of its own: the window program does, and the
    // console gets its prompt back at once, as after any window program.
    if (const auto status = handOverToTheWindowProgram())
        return *status;
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel-entier"));
    // No display name: the window system would add it to the caption.
    const WindowStart start =
        windowStart(QCoreApplication::arguments().mid(1), QDir::currentPath());
    reportNotOpened(start.notOpened);
    window::Varnel_Entier window(window::Drives::fromSystem(start.folder));
    window.show();
    // Once the window shows, so that what the load has to say stands over it.
    if (start.file)
        QMetaObject::invokeMethod(
            &window, [&window, &start] { window.openFile(*start.file); }, Qt::QueuedConnection);
    return QApplication::exec();
}
