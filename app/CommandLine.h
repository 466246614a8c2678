// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program without its window: varnel-entier [-o DOSSIER] FICHIER.dat…, --help, --version.
// Converts each file as the window would and returns the exit status: 0 when every file was
// converted, 1 when one at least was refused, 2 for a usage error.
int runCommandLine(int argc, char* argv[]);
