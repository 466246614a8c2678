// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Holds a file open as another program would (an editor, an antivirus scan, a sync client), for
// the Windows save tests: hold_file PATH SHARING MILLISECONDS, SHARING being none, read or all.
// Prints "tenu" once the file is open, then lets go of it after the given time.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 4) {
        std::fputs("usage : hold_file CHEMIN none|read|all MILLISECONDES\n", stderr);
        return 2;
    }
    DWORD sharing = 0;
    if (std::wcscmp(argv[2], L"read") == 0)
        sharing = FILE_SHARE_READ;
    else if (std::wcscmp(argv[2], L"all") == 0)
        sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file : erreur %lu\n", GetLastError());
        return 1;
    }
    std::puts("tenu");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[3], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
