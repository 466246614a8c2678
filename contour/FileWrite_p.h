// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// What every system's way of saving a file keeps, and what it says; FileWrite_unix.cpp and
// FileWrite_win.cpp each replace files their own way on these terms:
// - an earlier file is never changed until the new contents are wholly written and confirmed by
//   the system, except where it must be written in place, which says so when it fails half-way;
// - a failure leaves nothing beside the file, or names what it could not remove;
// - only "no such file" means a new file: any other failure to look at the target refuses;
// - a success the system did not confirm is told as such, never as a success.

#include "contour/FileWrite.h"

#include <QString>

namespace contour::detail {

// The platform's way of writing over the file a path leads to (links already followed).
WriteResult writeFile(const QString& target, const QByteArray& bytes,
                      const std::function<void()>& whileWaiting, SaveGate* gate);

// A name, beside the file, for the new contents (kind "tmp") or for the earlier file kept while
// Windows replaces it ("bak"): .varnel-<process>-<random>.<kind>. The random part is what no
// other run can have: two runs into one shared folder may have the same process number (each
// the first of its container), or run on two machines.
QString besideName(const QString& folder, qint64 process, const QString& kind);
// The same name alone, without its folder.
QString ownName(qint64 process, const QString& kind);
// Whether a name is one that besideName gives for new contents, which a later save clears when
// no running program holds it.
bool isLeftoverName(QStringView name);

// The reasons shared by both systems, in French with their full stop.
QString notRegular();
QString cannotLook(const QString& reason);                           // the target, not "no such"
QString folderRefused(const QString& folder, const QString& reason); // no file can be made there
QString existingRefused(const QString& reason);                      // the file cannot be written
QString notConfirmed(const QString& reason);       // the new contents were not confirmed
QString placedNotConfirmed(const QString& reason); // in place, the name's change not confirmed
QString incomplete(const QString& reason);         // written in place, stopped half-way
QString abandoned();                               // given up before the file changed
// A reason, then what could not be removed beside the file.
QString withLeftover(const QString& reason, const QString& leftover, const QString& why);

#ifdef Q_OS_WIN
// The two calls that replace a file on Windows, which the tests replace to fail half-way as a
// network redirector or an antivirus can make them fail. Each returns non-zero on success and
// leaves its error to GetLastError.
struct WindowsReplaceCalls
{
    std::function<int(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)>
        replaceFile;
    std::function<int(const wchar_t* from, const wchar_t* to, unsigned long flags)> moveFile;
};
WindowsReplaceCalls& windowsReplaceCalls();
#endif

} // namespace contour::detail
