// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program with its window, opened on the names it is given as desktops hand a file to a
// program (« Ouvrir avec », a file dropped on its icon, a desktop entry's %f).

// What the window opens on, from the names given to it.
struct WindowStart
{
    QString folder;              // the folder both columns show first
    std::optional<QString> file; // to select and load once the window shows
    QStringList notOpened;       // the further names, which the window leaves alone
};

// A folder opens the window on it; an existing file on its folder, then loads it; a missing
// file on the current folder, then says it is missing. Names as the system hands them: on
// Windows "c:\…", "\\?\C:\…" and "\\serveur\partage\…" are all taken.
WindowStart windowStart(const QStringList& names, const QString& currentFolder);

// Says on the standard error which names the window did not open; the console of the command
// that started the program receives it on Windows too.
void reportNotOpened(const QStringList& names);

// Opens the window on the names given, and runs it until it closes: its status.
int runWindow(int argc, char* argv[]);

#ifdef Q_OS_WIN
// What handing the window over did: the status to end with, and the names the window does not
// open, to be said.
struct HandedOver
{
    int status = 0;
    QStringList notOpened;
};
// In varnel-entier.com: starts varnel-entier.exe, beside it, on the first name given; nothing
// when the window program cannot be started (the window then opens here).
std::optional<HandedOver> handOverToTheWindowProgram();
#endif
