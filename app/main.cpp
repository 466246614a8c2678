// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "app/CommandLine.h"
#include "app/WindowStart.h"
#include "contour/FileWrite.h"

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
    if (const auto handed = handOverToTheWindowProgram()) {
        reportNotOpened(handed->notOpened);
        return handed->status;
    }
#endif
    return runWindow(argc, argv);
}
