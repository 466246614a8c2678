// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Windows' own medium: one row, since Windows itself replaces files (FileWrite_win.cpp) and
// compares names without regard to case everywhere; and what its errors say of a medium gone.

#include "contour/Medium.h"

#include "contour/SystemError.h"

#include <optional>

#include <windows.h>

namespace contour {

namespace {

constexpr Medium kWindows[] = {{.name = "Windows",
                                .names = Medium::Names::Folded,
                                .oneSyncConfirmsAll = false,
                                .locksSeenByEveryRun = true,
                                .holdsEarlierAcrossRename = false,
                                .renameReplaces = true,
                                .syncsReachTheDevice = true,
                                .shared = false,
                                .unnamedFiles = false,
                                .drive = true}};

} // namespace

std::span<const Medium> mediaTable()
{
    return kWindows;
}

const Medium* mediumOfMountType(QByteArrayView)
{
    return nullptr;
}

std::optional<QString> mediumGone(const QString& folder)
{
    if (GetFileAttributesW(win32Path(folder).c_str()) != INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_NET_NAME:
        return windowsReason(error);
    default:
        return std::nullopt;
    }
}

} // namespace contour
