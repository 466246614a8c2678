// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// How a file is saved on Windows: new contents written beside it and flushed, then put in its
// place with ReplaceFileW as Windows editors do, which keeps the earlier file's attributes,
// security descriptor, creation time and short name.

#include "contour/FileWrite.h"

#include "contour/FileWrite_p.h"
#include "contour/SystemError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace contour {

namespace detail {

WindowsReplaceCalls& windowsReplaceCalls()
{
    static WindowsReplaceCalls calls{
        [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
            return int(ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                    nullptr, nullptr));
        },
        [](const wchar_t* from, const wchar_t* to, unsigned long flags) {
            return int(MoveFileExW(from, to, flags));
        }};
    return calls;
}

namespace {

QString windowsSentence(DWORD error)
{
    return windowsReason(error) + u'.';
}

QString shown(const std::wstring& name)
{
    QString path = QString::fromStdWString(name);
    if (path.startsWith(u"\\\\?\\UNC\\"))
        return u"\\\\"_s + path.sliced(8);
    if (path.startsWith(u"\\\\?\\"))
        return path.sliced(4);
    return path;
}

// Errors that another program causes while it has the file open (an editor, an antivirus scan,
// the search indexer, a sync client), and that end when it lets go.
bool heldByAnother(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || error == ERROR_DELETE_PENDING;
}

// Access denied on a file that is not read-only: held open by another program, or refused by
// its permissions. Opening it for deletion with every sharing tells the two apart.
DWORD whyDenied(const std::wstring& target)
{
    const HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(probe);
    return ERROR_SHARING_VIOLATION;
}

// Calls again, for about two seconds, what another program's hold on a file makes fail, unless
// mustStop says that nothing more may be tried.
template <typename Call, typename Stop = bool (*)()>
DWORD whileHeld(
    Call call, const std::function<void()>& whileWaiting, Stop mustStop = [] { return false; })
{
    DWORD error = call();
    if (error == ERROR_SUCCESS || !heldByAnother(error) || mustStop())
        return error;
    QDeadlineTimer deadline(2000);
    while (error != ERROR_SUCCESS && heldByAnother(error) && !mustStop() &&
           !deadline.hasExpired()) {
        if (whileWaiting)
            whileWaiting();
        Sleep(50);
        error = call();
    }
    return error;
}

DWORD removeFile(const std::wstring& name)
{
    if (DeleteFileW(name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    return GetLastError();
}

// Whether the folder is on another machine, whose runs' process numbers are not this machine's.
bool onNetwork(const QString& folder)
{
    if (folder.startsWith(u"//") || folder.startsWith(u"\\\\"))
        return true;
    const std::wstring root = folder.left(2).toStdWString() + L"\\";
    return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

// How old a leftover on a network share must be before it is cleared: a run on another machine
// may still be writing it, whatever this machine's process numbers say. A day is far more than
// any save waits for its flush, and far more than two machines' clocks differ.
constexpr qint64 kSureToBeLeftOver = 24LL * 60 * 60 * 10'000'000; // in 100 ns

// Removes the new contents that a run killed or ended half-way left in the folder: those of a
// process that no longer runs (on a network share, also a day old). A file some program still
// holds stays.
void clearLeftovers(const QString& folder)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    const bool shared = onNetwork(folder);
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = win32Path(folder) + L"\\.varnel-*.tmp";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!isLeftoverName(name) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (shared && ticks(now) - ticks(found.ftLastWriteTime) < kSureToBeLeftOver)
            continue;
        const DWORD process = name.sliced(8).section(u'-', 0, 0).toULong();
        if (process == GetCurrentProcessId())
            continue;
        if (const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)) {
            CloseHandle(running);
            continue;
        }
        if (GetLastError() == ERROR_INVALID_PARAMETER) // no process has that number
            DeleteFileW(win32Path(folder + u'/' + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

WriteResult writeFile(const QString& target, const QByteArray& bytes,
                      const std::function<void()>& whileWaiting, SaveGate* gate)
{
    const std::wstring targetName = win32Path(target);
    const QString folder = QFileInfo(target).absolutePath();
    WIN32_FILE_ATTRIBUTE_DATA earlier{};
    const bool exists =
        GetFileAttributesExW(targetName.c_str(), GetFileExInfoStandard, &earlier) != 0;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return WriteResult::refused(cannotLook(windowsReason(GetLastError())));
    if (exists && (earlier.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return WriteResult::refused(notRegular());
    if (exists && (earlier.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return WriteResult::refused(existingRefused(windowsReason(ERROR_ACCESS_DENIED)));
    clearLeftovers(folder);
    // The new contents carry the earlier file's attributes from the start, whichever way they
    // take its place.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = exists && (earlier.dwFileAttributes & kKept)
                                 ? earlier.dwFileAttributes & kKept
                                 : FILE_ATTRIBUTE_NORMAL;

    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = win32Path(besideName(folder, GetCurrentProcessId(), u"tmp"_s));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                           nullptr);
        const DWORD error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && (error != ERROR_FILE_EXISTS || attempt == 100))
            return WriteResult::refused(folderRefused(folder, windowsReason(error)));
    }
    const auto discard = [&](const QString& reason) {
        if (const DWORD error = whileHeld([&] { return removeFile(temporary); }, whileWaiting))
            return WriteResult::refused(
                withLeftover(reason, shown(temporary), windowsReason(error)));
        return WriteResult::refused(reason);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
            CloseHandle(file);
            return discard(windowsSentence(error));
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return discard(notConfirmed(windowsReason(error)));
    }
    if (!CloseHandle(file))
        return discard(notConfirmed(windowsReason(GetLastError())));

    // With a backup name, a replacement that fails half-way leaves the earlier file under one of
    // its two names, never under none. A new file needs none.
    std::wstring backup;
    if (exists) {
        int attempt = 0;
        do
            backup = win32Path(besideName(folder, GetCurrentProcessId(), u"bak"_s));
        while (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES && ++attempt <= 100);
    }
    const WindowsReplaceCalls& calls = windowsReplaceCalls();
    const auto rename = [&] {
        return calls.moveFile(temporary.c_str(), targetName.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? DWORD(ERROR_SUCCESS)
                   : GetLastError();
    };
    // Set when the earlier file went to the backup name and could not come back: nothing more
    // may be tried, and nothing removed.
    DWORD strandedBy = ERROR_SUCCESS;
    const auto takePlace = [&]() -> DWORD {
        if (!exists)
            return rename();
        if (calls.replaceFile(targetName.c_str(), temporary.c_str(), backup.c_str()))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            // The earlier file went to the backup name and the new one could not follow: the
            // earlier one comes back.
            if (!calls.moveFile(backup.c_str(), targetName.c_str(), MOVEFILE_WRITE_THROUGH))
                strandedBy = GetLastError();
            return error;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_PARAMETER:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return rename(); // a file system that cannot replace
        default:
            return error;
        }
    };

    if (gate && !gate->enter())
        return discard(abandoned());
    DWORD error =
        whileHeld(takePlace, whileWaiting, [&strandedBy] { return strandedBy != ERROR_SUCCESS; });
    if (strandedBy != ERROR_SUCCESS)
        return WriteResult::refused(
            QStringLiteral("Windows n'a pu ni le remplacer ni remettre l'ancien à sa place (%1) : "
                           "le contenu précédent est dans « %2 » et le nouveau dans « %3 » ; "
                           "renommez l'un des deux « %4 ».")
                .arg(windowsReason(strandedBy), shown(backup), shown(temporary),
                     QFileInfo(target).fileName()));
    if (error != ERROR_SUCCESS) {
        if (error == ERROR_ACCESS_DENIED && exists)
            error = whyDenied(targetName);
        return discard(windowsSentence(error));
    }
    if (exists) {
        // The earlier contents, now under the backup name, are no longer needed.
        if (const DWORD left = whileHeld([&] { return removeFile(backup); }, whileWaiting))
            return {WriteResult::Outcome::Written,
                    QStringLiteral("L'ancien contenu reste dans « %1 », qui n'a pas pu être "
                                   "supprimé : %2.")
                        .arg(shown(backup), windowsReason(left))};
    }
    return WriteResult::written();
}

} // namespace detail

// Windows offers no sync of a whole volume to a program without administrator rights: each file
// is confirmed on its own as it is added.
class WriteGroup::Private
{
public:
    std::vector<WriteResult> results;
};

WriteGroup::WriteGroup() : d_(std::make_unique<Private>()) {}

WriteGroup::~WriteGroup() = default;

void WriteGroup::add(const QString& path, const QByteArray& bytes)
{
    d_->results.push_back(writeKeepingIdentity(path, bytes));
}

void WriteGroup::add(const std::shared_ptr<const Folder>& folder, const QString& name, const Look&,
                     const QByteArray& bytes)
{
    add(folder->path() + u'/' + name, bytes);
}

std::vector<WriteResult> WriteGroup::takeReady()
{
    return std::exchange(d_->results, {});
}

std::vector<WriteResult> WriteGroup::finish()
{
    return std::exchange(d_->results, {});
}

std::vector<std::optional<WriteResult>> WriteGroup::stop()
{
    std::vector<std::optional<WriteResult>> results(d_->results.begin(), d_->results.end());
    d_->results.clear();
    return results;
}

void refuseFileSizeSignal()
{
    // Windows has no file-size signal: a write past a limit fails with its error.
}

} // namespace contour
