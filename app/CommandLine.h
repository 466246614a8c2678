// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>
#include <QStringList>

// The program without its window: conversions behind an option, help and version. Names alone
// open the window on them (WindowStart.h), as desktops hand a file to a program:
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

#ifdef Q_OS_WIN
// The names given, each one with « * » or « ? » in its last part replaced by the files of its
// folder that it matches, without regard to case, sorted by name, as Windows programs expand
// what their shell does not. A pattern that matches nothing goes to unmatched; « [ » and « ] »
// are taken as they are. Hidden and system files, and folders, are not matched.
QStringList expandWildcards(const QStringList& names, QStringList& unmatched);
#endif
