// SPDX-License-Identifier: GPL-3.0-or-later

// The floor of a batch conversion: each half contour read with plain POSIX calls, and its whole
// contour written with the bytes the program writes (the title line of the file's number, then
// the body that every file of the bench shares). Usage: batch_floor BODY OUT IN...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage : batch_floor CORPS SORTIE ENTRÉE...\n");
        return 2;
    }
    std::string body;
    if (!readAll(argv[1], body))
        return 1;
    std::string input, output;
    for (int i = 3; i < argc; ++i) {
        if (!readAll(argv[i], input))
            return 1;
        // "Varnel : N x 24 - …" gives "Varnel : N x 48 - Entier - Mevrandot v1.0.2".
        const int number = std::atoi(input.c_str() + std::strlen("Varnel : "));
        char title[96];
        std::snprintf(title, sizeof title, "Varnel : %d x 48 - Entier - Mevrandot v1.0.2\r\n",
                      number);
        output.assign(title);
        output += body;
        char name[64];
        std::snprintf(name, sizeof name, "/Varnel entier %d x 48.dat", number);
        if (!writeAll(argv[2] + std::string(name), output))
            return 1;
    }
    return 0;
}
