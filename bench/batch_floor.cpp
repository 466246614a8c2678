// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The floor of a batch conversion: each half contour read with plain POSIX calls, and its whole
// contour written with the bytes the program writes (the title line of the file's number, then
// the body that every file of the bench shares). Usage: batch_floor [--confirme] BODY OUT IN...
// With --confirme, each file is written beside its name and renamed over it once one sync of the
// file system per 256 files has confirmed it, the folder synced after: the least a batch that
// never leaves an earlier file half-written does, without reading or writing a number.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool readAll(const char* path, std::string& into)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    into.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        into.append(buffer, size_t(n));
    ::close(fd);
    return n == 0;
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

struct Waiting
{
    int fd;
    std::string temporary, name;
};

bool confirmAndPlace(std::vector<Waiting>& waiting, const char* folder)
{
    if (waiting.empty())
        return true;
    bool ok = ::syncfs(waiting.front().fd) == 0;
    for (const Waiting& file : waiting)
        ok = ::rename(file.temporary.c_str(), file.name.c_str()) == 0 && ok;
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0 && ok;
    ::close(dir);
    for (const Waiting& file : waiting)
        ok = ::close(file.fd) == 0 && ok;
    waiting.clear();
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool confirm = argc > 1 && std::strcmp(argv[1], "--confirme") == 0;
    if (confirm) {
        ++argv;
        --argc;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage : batch_floor [--confirme] CORPS SORTIE ENTRÉE...\n");
        return 2;
    }
    std::vector<Waiting> waiting;
    std::string body;
    if (!readAll(argv[1], body))
        return 1;
    std::string input, output;
    for (int i = 3; i < argc; ++i) {
        if (!readAll(argv[i], input))
            return 1;
        // "Varnel : N x 24 - …" gives "Varnel : N x 48 - Entier - Mevrandot v<version>".
        const int number = std::atoi(input.c_str() + std::strlen("Varnel : "));
        char title[96];
        std::snprintf(title, sizeof title, "Varnel : %d x 48 - Entier - Mevrandot v%s\r\n", number,
                      VARNEL_VERSION);
        output.assign(title);
        output += body;
        char name[64];
        std::snprintf(name, sizeof name, "/Varnel entier %d x 48.dat", number);
        if (!confirm) {
            if (!writeAll(argv[2] + std::string(name), output))
                return 1;
            continue;
        }
        Waiting file{-1, argv[2] + std::string("/.plancher-") + std::to_string(i) + ".tmp",
                     argv[2] + std::string(name)};
        file.fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0 || ::write(file.fd, output.data(), output.size()) != ssize_t(output.size()))
            return 1;
        waiting.push_back(file);
        if (waiting.size() == 256 && !confirmAndPlace(waiting, argv[2]))
            return 1;
    }
    return confirmAndPlace(waiting, argv[2]) ? 0 : 1;
}
