// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>

#include <string>

namespace contour {

// The reason behind a system error number (errno), in French. Never the system's own text, which
// follows the system's language: an unusual error is given by its number.
QString systemReason(int error);

#ifdef Q_OS_WIN
// The reason behind a Windows error code (GetLastError), in French, on the same terms.
QString windowsReason(unsigned long error);

// A path as Win32 calls take it: absolute, with "\" separators, in the "\\?\" form that lifts
// the 260-character limit ("\\?\UNC\serveur\partage\…" for a network share).
std::wstring win32Path(const QString& path);
#endif

} // namespace contour
