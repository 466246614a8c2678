// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// What the command line asks of each system: its console, its arguments, its signals and limits.
// CommandLine_unix.cpp and CommandLine_win.cpp each give it their own way.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace console {

inline constexpr char16_t kProgram[] = u"varnel-entier";

// Writes the text to the standard output or error; 0, or the error number (errno) that kept it
// from being written whole.
int print(std::FILE* stream, const QString& text);

// The window program has no console of its own: on Windows it writes to that of the command that
// started it, if its output goes nowhere else. Nothing elsewhere.
void useParentConsole();

// The arguments, file names as the system gave them (on Linux byte for byte, see SystemName.h).
QStringList arguments(int argc, char* argv[]);

// A file name as a line of output shows it: as it is, or, where it holds a line break, another
// control character or bytes that are not text, quoted as the shell reads it back
// ('a'$'\n''b.dat', as ls writes it), so that each file keeps one line.
QString shownName(const QString& name);

// A message's text on one line: its line breaks become spaces, other control characters and
// bytes that are not text « ? ».
QString oneLine(const QString& text);

// Why the output could not be written, from the error print returned, in French.
QString writeErrorReason(int error);

// What the run may open at once, raised to what the system allows, as is common practice: a
// batch holds many files while the disk confirms them.
void raiseDescriptorLimit();

// Ctrl+C, SIGTERM and SIGHUP ask the run to stop, once: it finishes what it is confirming, tells
// it, removes what it had not finished and ends by that signal, as the shell expects (status 130,
// 143, 129). A second one ends it at once, once no file is half-written. A write to a departed
// reader (a closed pipe) fails instead of ending the program. Nothing on Windows, whose console
// ends the program.
void catchEndingSignals();
// The signal the run was asked to stop by; 0 while it was not.
int stopAsked();
// Asks to stop: kReaderGone when the reader of the output went away.
inline constexpr int kReaderGone = -1;
void askStop(int signal);
// Ends the program by the signal it was asked to stop by: the shell's status for it (141 for a
// reader that went away, SIGPIPE's).
[[noreturn]] void endBy(int signal);
// The signal's name, for the message that says the run stopped.
QString signalName(int signal);
// Whether the error that print returned says the reader of the output went away.
bool readerGone(int error);

} // namespace console
