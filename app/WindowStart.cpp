// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "app/WindowStart.h"

#include "app/CommandLine_p.h"

#include "window/Drives.h"
#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <utility>

#include <stdio.h>

using namespace Qt::StringLiterals;

WindowStart windowStart(const QStringList& names, const QString& currentFolder)
{
    QStringList given = names;
    // Only a leading "--" is dropped.
    if (!given.isEmpty() && given.first() == u"--")
        given.removeFirst();
    WindowStart start;
    start.folder = currentFolder;
    if (given.isEmpty())
        return start;
    const QString path = window::fromSystemPath(given.takeFirst());
    // Only the first name is opened; the others are left for reportNotOpened.
    start.notOpened = given;
    // A relative name is resolved against currentFolder: "demis/a.dat" in /home/x gives the folder
    // /home/x/demis and the file /home/x/demis/a.dat.
    const QFileInfo info(QDir(currentFolder), path);
    if (info.isDir()) {
        start.folder = info.absoluteFilePath();
        return start;
    }
    if (info.exists())
        start.folder = info.absolutePath();
    // The file is set even when it does not exist; the folder is then left as currentFolder.
    start.file = info.absoluteFilePath();
    return start;
}

void reportNotOpened(const QStringList& names)
{
    if (names.isEmpty())
        return;
    // Attached before printing, so that on Windows the lines reach the console of the starting
    // command.
    console::useParentConsole();
    for (const QString& name : names)
        console::print(stderr,
                       QStringLiteral("%1 : « %2 » n'est pas ouvert : la fenêtre ouvre un seul "
                                      "fichier (-c convertit plusieurs fichiers).\n")
                           .arg(QString::fromUtf16(console::kProgram), name));
}

int runWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"varnel-entier"_s);
    // No display name: the window system would add it to the caption.
    const WindowStart start =
        windowStart(QCoreApplication::arguments().mid(1), QDir::currentPath());
    // mid(1) in the call above drops the program's name.
    reportNotOpened(start.notOpened);
    window::Varnel_Entier window(window::Drives::fromSystem(start.folder));
    window.show();
    // Once the window shows, so that what the load has to say stands over it.
    if (start.file)
        QMetaObject::invokeMethod(
            &window, [&window, &start] { window.openFile(*start.file); }, Qt::QueuedConnection);
    // exec starts the loop that runs the queued openFile. Both window and start live until exec
    // returns, so the references the lambda captured stay valid.
    return QApplication::exec();
}
