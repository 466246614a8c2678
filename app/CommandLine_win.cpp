// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The command line on Windows: the console written in Unicode whatever its code page, and
// « *.dat » expanded by the program as Windows programs do.

#include "app/CommandLine.h"
#include "app/CommandLine_p.h"
#include "contour/SystemError.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdlib>

#include <windows.h>

#include <shellapi.h>

using namespace Qt::StringLiterals;

// Windows hands Qt its text as UTF-16 whatever the code page.
void useUtf8Characters() {}

namespace console {

namespace {

// Where a stream goes. A window program attached to its parent's console has no standard handles
// of its own: it writes to the console itself.
HANDLE handleOf(std::FILE* stream)
{
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        return handle;
    static const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    return console;
}

} // namespace

// A console is written with its own Unicode call, so that accents show whatever its code page,
// which stays as it was; a file or a pipe receives UTF-8 with Windows' line ends, which type and
// Notepad show.
int print(std::FILE* stream, const QString& text)
{
    const HANDLE handle = handleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return int(ERROR_INVALID_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = text.toStdWString();
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr)
                   ? 0
                   : int(GetLastError());
    }
    QString lines = text;
    lines.replace(u"\n"_s, u"\r\n"_s);
    const QByteArray bytes = lines.toUtf8();
    if (!WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
        return int(GetLastError());
    return written == DWORD(bytes.size()) ? 0 : int(ERROR_WRITE_FAULT);
}

void useParentConsole()
{
    AttachConsole(ATTACH_PARENT_PROCESS);
}

QStringList arguments(int, char*[])
{
    return QCoreApplication::arguments(); // from the system's own wide command line
}

void raiseDescriptorLimit() {}

void catchEndingSignals() {}

namespace {
int asked = 0;
} // namespace

int stopAsked()
{
    return asked;
}

void askStop(int signal)
{
    if (asked == 0)
        asked = signal;
}

void endBy(int)
{
    std::_Exit(1);
}

QString signalName(int signal)
{
    return QStringLiteral("signal %1").arg(signal);
}

QString writeErrorReason(int error)
{
    return contour::windowsReason(DWORD(error));
}

bool readerGone(int error)
{
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}

} // namespace console

namespace {

// Whether a name matches a pattern of « * » and « ? », without regard to case.
bool matchesWildcard(QStringView pattern, QStringView name)
{
    if (pattern == u"*.*")
        pattern = u"*"; // what Windows users type for every file
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    const auto same = [](QChar a, QChar b) {
        return a.toUpper() == b.toUpper();
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

QStringList expandWildcards(const QStringList& names, QStringList& unmatched)
{
    QStringList expanded;
    for (const QString& name : names) {
        const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
        const QString pattern = name.sliced(cut + 1);
        if (!pattern.contains(u'*') && !pattern.contains(u'?')) {
            expanded << name;
            continue;
        }
        const QString prefix = name.left(cut + 1);
        QStringList matches;
        const QDir folder(prefix.isEmpty() ? u"."_s : prefix);
        for (const QString& entry : folder.entryList(QDir::Files, QDir::NoSort)) {
            if (matchesWildcard(pattern, entry))
                matches << entry;
        }
        std::sort(matches.begin(), matches.end(), [](const QString& a, const QString& b) {
            const int order = a.compare(b, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a < b;
        });
        if (matches.isEmpty())
            unmatched << name;
        for (const QString& match : matches)
            expanded << prefix + match;
    }
    return expanded;
}
