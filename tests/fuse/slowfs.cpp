// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// A network share as the tests need one: a FUSE file system that shows a folder of the machine,
// each of whose requests the test can delay or hang, as a slow or dead share does. What it
// does is read, before each request, from a control file:
//   0 or nothing   answer at once
//   N              answer after N milliseconds
//   hang           answer only once the file says something else
//   hang-sync      the same, for the confirmation of a file's contents (fsync) only
//   eio            answer at once, but fail a folder's reading after its first entries
// Usage: slowfs FOLDER CONTROL MOUNTPOINT [fuse options…]
// It ends with the process that started it, which the tests run in a mount namespace of their
// own, so that no other program on the machine ever sees it.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string backing;
std::string control;

std::string real(const char* path)
{
    return backing + path;
}

std::string readControl()
{
    char text[32] = {};
    const int fd = ::open(control.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string said(text, n > 0 ? std::size_t(n) : 0);
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    return said;
}

// Made when a request begins to hang, so that a test knows one does: CONTROL-attente.
void tellHanging()
{
    const int fd =
        ::open((control + "-attente").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0)
        ::close(fd);
}

// Before each request: as long as the control file says.
void wait(bool sync = false)
{
    for (bool told = false;;) {
        const std::string said = readControl();
        if (said == "hang" || (sync && said == "hang-sync")) {
            if (!std::exchange(told, true))
                tellHanging();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        const long delay = std::strtol(said.c_str(), nullptr, 10);
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return;
    }
}

} // namespace

// The file system's answers, each after the wait the control file asks for.
namespace share {

int result(int value)
{
    return value < 0 ? -errno : value;
}

int getattr(const char* path, struct stat* info, fuse_file_info*)
{
    wait();
    return result(::lstat(real(path).c_str(), info));
}

// Entries are handed with their place in the folder, as many as the kernel takes at a time; with
// « eio » in the control file, every later batch fails with EIO, as a share that drops while a
// large folder is read.
int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags)
{
    wait();
    if (offset > 0 && readControl() == "eio")
        return -EIO;
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir)
        return -errno;
    off_t place = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++place <= offset)
            continue;
        struct stat info
        {
        };
        info.st_ino = entry->d_ino;
        info.st_mode = mode_t(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &info, place, fuse_fill_dir_flags(0)) != 0)
            break; // the kernel's buffer is full: it asks again from here
    }
    ::closedir(dir);
    return 0;
}

int open(const char* path, fuse_file_info* file)
{
    wait();
    const int fd = ::open(real(path).c_str(), file->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int create(const char* path, mode_t mode, fuse_file_info* file)
{
    wait();
    const int fd = ::open(real(path).c_str(), file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    wait();
    return result(int(::pread(int(file->fh), buffer, size, offset)));
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    wait();
    return result(int(::pwrite(int(file->fh), buffer, size, offset)));
}

int release(const char*, fuse_file_info* file)
{
    ::close(int(file->fh));
    return 0;
}

int fsync(const char*, int, fuse_file_info* file)
{
    wait(true);
    return result(::fsync(int(file->fh)));
}

int flush(const char*, fuse_file_info*)
{
    wait();
    return 0;
}

int rename(const char* from, const char* to, unsigned int flags)
{
    wait();
    if (flags != 0)
        return -EINVAL;
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int unlink(const char* path)
{
    wait();
    return result(::unlink(real(path).c_str()));
}

int link(const char* from, const char* to)
{
    wait();
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int mkdir(const char* path, mode_t mode)
{
    wait();
    return result(::mkdir(real(path).c_str(), mode));
}

int rmdir(const char* path)
{
    wait();
    return result(::rmdir(real(path).c_str()));
}

int truncate(const char* path, off_t size, fuse_file_info* file)
{
    wait();
    return result(file ? ::ftruncate(int(file->fh), size) : ::truncate(real(path).c_str(), size));
}

int chmod(const char* path, mode_t mode, fuse_file_info*)
{
    wait();
    return result(::chmod(real(path).c_str(), mode));
}

int chown(const char* path, uid_t owner, gid_t group, fuse_file_info*)
{
    wait();
    return result(::lchown(real(path).c_str(), owner, group));
}

int utimens(const char* path, const timespec times[2], fuse_file_info*)
{
    wait();
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int access(const char* path, int mode)
{
    wait();
    return result(::access(real(path).c_str(), mode));
}

int statfs(const char* path, struct statvfs* info)
{
    wait();
    return result(::statvfs(real(path).c_str(), info));
}

int readlink(const char* path, char* buffer, size_t size)
{
    wait();
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int symlink(const char* target, const char* path)
{
    wait();
    return result(::symlink(target, real(path).c_str()));
}

} // namespace share

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "Usage : slowfs DOSSIER CONTROLE POINT_DE_MONTAGE [options]\n");
        return 2;
    }
    // Ends with the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    backing = argv[1];
    control = argv[2];
    fuse_operations operations{};
    operations.getattr = share::getattr;
    operations.readdir = share::readdir;
    operations.open = share::open;
    operations.create = share::create;
    operations.read = share::read;
    operations.write = share::write;
    operations.release = share::release;
    operations.fsync = share::fsync;
    operations.flush = share::flush;
    operations.rename = share::rename;
    operations.unlink = share::unlink;
    operations.link = share::link;
    operations.mkdir = share::mkdir;
    operations.rmdir = share::rmdir;
    operations.truncate = share::truncate;
    operations.chmod = share::chmod;
    operations.chown = share::chown;
    operations.utimens = share::utimens;
    operations.access = share::access;
    operations.statfs = share::statfs;
    operations.readlink = share::readlink;
    operations.symlink = share::symlink;
    // The mount point and the options that follow it, in the foreground.
    std::vector<char*> arguments{argv[0], argv[3], const_cast<char*>("-f")};
    for (int i = 4; i < argc; ++i)
        arguments.push_back(argv[i]);
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}
