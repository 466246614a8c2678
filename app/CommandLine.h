// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How the program was asked to start. Names alone open the window on them, as desktops hand a
// file to a program (« Ouvrir avec », a file dropped on its icon, a desktop entry's %f); batch
// work sits behind an option:
//   varnel-entier [FICHIER.dat | DOSSIER]          the window
//   varnel-entier -c [-o DOSSIER] FICHIER.dat…     conversion, no window (-o implies -c)
//   varnel-entier --help | --version

// Makes the process's characters UTF-8 before Qt starts, every other regional setting kept. In
// the C or POSIX locale (LC_ALL=C, LANG unset, a fresh container) Qt would otherwise switch on its
// own and say so in four English lines on the standard error. Nothing on Windows.
void useUtf8Characters();

// Whether the arguments ask for the program without its window: any option before "--" does
// (an unknown one is then refused), so that a conversion never opens a window. Only looks at
// option names, which are ASCII whatever the system's code page.
bool wantsCommandLine(int argc, char* argv[]);

// Converts the files named, prints help or version, or refuses the usage, and returns the exit
// status: 0 when every file was converted, 1 when one at least was refused, 2 for a usage error.
int runCommandLine(int argc, char* argv[]);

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

#ifdef Q_OS_WIN
// The names given, each one with « * » or « ? » in its last part replaced by the files of its
// folder that it matches, without regard to case, sorted by name, as Windows programs expand
// what their shell does not. A pattern that matches nothing goes to unmatched; « [ » and « ] »
// are taken as they are. Hidden and system files, and folders, are not matched.
QStringList expandWildcards(const QStringList& names, QStringList& unmatched);

// In varnel-entier.com: starts varnel-entier.exe, beside it, on the first name given, after
// saying which others the window does not open; its status, or nothing when the window program
// cannot be started (the window then opens here).
std::optional<int> handOverToTheWindowProgram();
#endif
