// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The console program's hand-over of the window to the window program, on Windows.

#include "app/WindowStart.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include <windows.h>

#include <shellapi.h>

using namespace Qt::StringLiterals;

namespace {

// A name as CommandLineToArgvW reads it back: quoted, with the backslashes before the closing
// quote doubled.
QString quotedArgument(const QString& argument)
{
    QString quoted = u"\""_s;
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        quoted += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, u'\\');
    return quoted + u'"';
}

} // namespace

std::optional<HandedOver> handOverToTheWindowProgram()
{
    // The names as the system holds them, whatever its code page: from its own command line.
    int count = 0;
    wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList names;
    for (int i = 1; given && i < count; ++i)
        names << QString::fromWCharArray(given[i]);
    LocalFree(given);
    if (!names.isEmpty() && names.first() == u"--")
        names.removeFirst();

    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    QString window = QString::fromStdWString(self);
    if (!window.endsWith(u".com", Qt::CaseInsensitive))
        return std::nullopt;
    window = window.chopped(4) + u".exe"_s;
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(window.utf16())) ==
        INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    QString command = quotedArgument(window);
    if (!names.isEmpty())
        command += u" -- "_s + quotedArgument(names.first());
    std::wstring line = command.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(reinterpret_cast<const wchar_t*>(window.utf16()), line.data(), nullptr,
                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return std::nullopt;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return HandedOver{0, names.mid(1)};
}
