// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// A folder as Windows knows it: its volume's serial number and its file index, and names compared
// as Windows compares them.

#include "contour/Folder.h"

#include "contour/SystemError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>

namespace contour {

namespace {

// The volume and index of an existing file or folder; nothing when it cannot be opened.
std::optional<FileKey> existingKey(const QString& path)
{
    // Access 0 only queries the file's information, and the three sharing modes keep this from
    // clashing with anyone else who holds it open. FILE_FLAG_BACKUP_SEMANTICS lets a folder be
    // opened as well as a file. Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed to what it
    // names.
    const HANDLE handle = CreateFileW(win32Path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The volume's serial number stands as the device. The index joins its two halves: high 0x1
    // and low 0x2 give 0x100000002. The name stays empty, so keys of existing files compare by
    // numbers alone.
    return FileKey{
        info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow, {}};
}

// A name as Windows compares names: by the system's own upper-case table, not by language.
QString comparedName(const QString& name)
{
    std::wstring wide = name.toStdWString();
    // The first call, with no buffer, returns the length needed. If it fails, Qt's own
    // upper-casing is used instead.
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                   int(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return name.toUpper();
    std::wstring upper(size_t(size), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), int(wide.size()),
                  upper.data(), size, nullptr, nullptr, 0);
    return QString::fromStdWString(upper);
}

} // namespace

// Hashes all three fields, the same ones the defaulted == compares.
size_t qHash(const FileKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.device, key.index, key.name);
}

std::shared_ptr<const Folder> Folder::open(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const DWORD attributes = GetFileAttributesW(win32Path(absolute).c_str());
    // Sets errno the way a failed open does on Linux, so callers read why from errno on both
    // systems.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = attributes == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
        return nullptr;
    }
    std::shared_ptr<Folder> folder(new Folder);
    folder->path_ = absolute;
    // canonicalFilePath follows links and returns an empty string when it cannot resolve the path,
    // so the absolute path is kept instead.
    folder->realPath_ = QFileInfo(absolute).canonicalFilePath();
    if (folder->realPath_.isEmpty())
        folder->realPath_ = absolute;
    // Each folder takes the first row of the media table.
    folder->medium_ = &mediaTable().front();
    // When the folder's own key cannot be read, device_ and index_ stay 0. The keys built from
    // them then carry zeros.
    if (const auto key = existingKey(absolute)) {
        folder->device_ = key->device;
        folder->index_ = key->index;
    }
    return folder;
}

Folder::~Folder() = default;

bool Folder::foldsCase() const
{
    // Names are always compared here without regard to case, which is also why nameKey ignores its
    // flag.
    return true;
}

Look Folder::look(const QString& name) const
{
    Look look;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Built from the path as named, not the real path. An error other than not-found becomes EIO:
    // the look cannot tell.
    if (!GetFileAttributesExW(win32Path(path_ + u'/' + name).c_str(), GetFileExInfoStandard,
                              &data)) {
        const DWORD error = GetLastError();
        look.error = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
        return look;
    }
    look.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    look.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return look;
}

FileKey Folder::keyOf(const QString& name, const Look& look) const
{
    // An existing name whose key cannot be read falls back to the name's key, like a name not
    // there yet.
    if (look.exists()) {
        if (const auto key = existingKey(path_ + u'/' + name))
            return *key;
    }
    // Upper-cased, so "a.txt" and "A.TXT" not yet there give one key.
    return {device_, index_, comparedName(name)};
}

FileKey Folder::nameKey(const QString& name, bool) const
{
    // Index 0 and the whole real path upper-cased.
    return {device_, 0, comparedName(realPath_ + u'/' + name)};
}

std::shared_ptr<const Folder> Folders::of(const QString& path)
{
    if (const auto known = known_.constFind(path); known != known_.cend())
        return *known;
    std::shared_ptr<const Folder> folder = Folder::open(path);
    // A failed open is not stored, so the next call for that path tries again.
    if (folder) // one that could not be opened is asked again
        known_.insert(path, folder);
    return folder;
}

} // namespace contour
