// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Loaded with LD_PRELOAD by the fault tests: the Nth call of one kind on a file of one folder
// fails with a given error, as a failing disk, a full quota or a network share makes it fail.
//   VARNEL_FAULT=kind:N:error   kind: open, write, sync, rename, chmod (fchmod and fchown),
//                               close or lock (flock); error: EIO, ENOSPC, EDQUOT, EACCES, EPERM,
//                               EWOULDBLOCK, ENOLCK or a number. Two kinds do more than fail:
//                               swap: at the Nth look (lstat, or fstatat that does not follow
//                               links) at a temporary file's name, another
//                               file, holding « autre programme », takes that name first, as
//                               another run would; pause: the Nth write to a file writes half,
//                               says « paused » in the report, waits two seconds, then returns
//                               what it wrote, so that the test can signal the program meanwhile;
//                               slowclose: every close of a file of the folder opened read-only
//                               takes N microseconds, as freeing a replaced file's blocks does on
//                               a disk that discards them (ext4 with online discard)
//   VARNEL_NO_TMPFILE=1         files without a name (O_TMPFILE) are refused as NFS refuses them,
//                               so that temporary files are named (the folder need not be set)
//   VARNEL_FAULT_DIR=folder     only calls on files of this folder (and on the folder) count
//   VARNEL_FAULT_REPORT=file    receives the name of the call made to fail, so that the test
//                               knows which it was, and when N went past the last call
// A failed close still closes, as the system's does.

#include <atomic>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Kind
{
    Open,
    Write,
    Sync,
    Rename,
    Chmod,
    Close,
    Lock,
    Swap,
    Pause,
    SlowClose,
    None
};

struct Fault
{
    Kind kind = None;
    long nth = 0;
    int error = EIO;
    std::string folder;
    std::string report;
};

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const Fault& fault()
{
    static const Fault parsed = [] {
        Fault f;
        const char* asked = std::getenv("VARNEL_FAULT");
        const char* folder = std::getenv("VARNEL_FAULT_DIR");
        if (!asked || !folder)
            return f;
        const std::string_view text = asked;
        const auto first = text.find(':');
        const auto second = text.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            return f;
        const std::string_view kind = text.substr(0, first);
        const std::string_view kinds[] = {"open",  "write", "sync", "rename", "chmod",
                                          "close", "lock",  "swap", "pause",  "slowclose"};
        for (int k = 0; k < None; ++k) {
            if (kind == kinds[k])
                f.kind = Kind(k);
        }
        f.nth = std::strtol(std::string(text.substr(first + 1, second - first - 1)).c_str(),
                            nullptr, 10);
        const std::string error(text.substr(second + 1));
        f.error = error == "EIO"           ? EIO
                  : error == "ENOSPC"      ? ENOSPC
                  : error == "EDQUOT"      ? EDQUOT
                  : error == "EACCES"      ? EACCES
                  : error == "EPERM"       ? EPERM
                  : error == "EWOULDBLOCK" ? EWOULDBLOCK
                  : error == "ENOLCK"      ? ENOLCK
                                           : std::atoi(error.c_str());
        f.folder = folder;
        while (f.folder.size() > 1 && f.folder.back() == '/')
            f.folder.pop_back();
        if (const char* report = std::getenv("VARNEL_FAULT_REPORT"))
            f.report = report;
        return f;
    }();
    return parsed;
}

std::atomic<long> counts[None];
std::mutex trackedLock;
std::bitset<65536> tracked;

bool isTracked(int fd)
{
    if (fd < 0 || fd >= int(tracked.size()))
        return false;
    std::lock_guard lock(trackedLock);
    return tracked.test(size_t(fd));
}

void track(int fd, bool on)
{
    if (fd < 0 || fd >= int(tracked.size()))
        return;
    std::lock_guard lock(trackedLock);
    tracked.set(size_t(fd), on);
}

// Whether a path names the folder or a file in it; a relative one is taken from dirFd.
bool inFolder(int dirFd, const char* path)
{
    const Fault& f = fault();
    if (f.kind == None || !path)
        return false;
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        char base[PATH_MAX];
        if (dirFd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return false;
        } else {
            const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
            const ssize_t n = next<ssize_t (*)(const char*, char*, size_t)>("readlink")(
                link.c_str(), base, sizeof base - 1);
            if (n < 0)
                return false;
            base[n] = '\0';
        }
        full = std::string(base) + "/" + path;
    }
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    // "dir/./name" and "dir//name" are the folder's too.
    std::string clean;
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '/' && !clean.empty() && clean.back() == '/')
            continue;
        if (full.compare(i, 3, "/./") == 0) {
            i += 1;
            continue;
        }
        clean += full[i];
    }
    return clean == f.folder ||
           (clean.size() > f.folder.size() && clean.compare(0, f.folder.size(), f.folder) == 0 &&
            clean[f.folder.size()] == '/');
}

// Appends a line to the report.
void report(std::string_view what)
{
    const Fault& f = fault();
    if (f.report.empty())
        return;
    const int fd = next<int (*)(const char*, int, ...)>("open")(
        f.report.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string line = std::string(what) + '\n';
        next<ssize_t (*)(int, const void*, size_t)>("write")(fd, line.data(), line.size());
        next<int (*)(int)>("close")(fd);
    }
}

// Counts the call; true when it is the one to fail, errno then set, and the call named in the
// report.
bool failsNow(Kind kind, std::string_view call)
{
    const Fault& f = fault();
    if (f.kind != kind)
        return false;
    if (++counts[kind] != f.nth)
        return false;
    report(call);
    errno = f.error;
    return true;
}

int opened(int dirFd, const char* path, int flags, mode_t mode,
           int (*real)(int, const char*, int, ...))
{
    static const bool noTmpfile = std::getenv("VARNEL_NO_TMPFILE") != nullptr;
    if (noTmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const bool ours = inFolder(dirFd, path);
    if (ours && failsNow(Open, "open"))
        return -1;
    const int fd = real(dirFd, path, flags, mode);
    if (ours)
        track(fd, true);
    return fd;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

using OpenAt = int (*)(int, const char*, int, ...);

// Another run takes the temporary file's name, at the Nth look at such a name (relative to dirFd).
void maybeSwap(int dirFd, const char* path)
{
    if (!path || !*path)
        return;
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    if (std::strncmp(base, ".varnel-", 8) != 0 || !inFolder(dirFd, path))
        return;
    const int saved = errno;
    if (!failsNow(Swap, "swap"))
        return;
    next<int (*)(int, const char*, int)>("unlinkat")(dirFd, path, 0);
    const int fd =
        next<OpenAt>("openat")(dirFd, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        next<ssize_t (*)(int, const void*, size_t)>("write")(fd, "autre programme\n", 16);
        next<int (*)(int)>("close")(fd);
    }
    errno = saved;
}

// Writes half, then waits for the test's signals.
bool pauses(int fd, size_t& size)
{
    if (!isTracked(fd) || size < 2)
        return false;
    const int saved = errno;
    if (!failsNow(Pause, "pause"))
        return false;
    errno = saved;
    size /= 2;
    report("paused");
    return true;
}

void waitForTheTest()
{
    timespec two{2, 0};
    while (nanosleep(&two, &two) != 0 && errno == EINTR) {
    }
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return opened(AT_FDCWD, path, flags, mode, next<OpenAt>("openat"));
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return opened(AT_FDCWD, path, flags, mode, next<OpenAt>("openat64"));
}

int openat(int dirFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return opened(dirFd, path, flags, mode, next<OpenAt>("openat"));
}

int openat64(int dirFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return opened(dirFd, path, flags, mode, next<OpenAt>("openat64"));
}

int __open_2(const char* path, int flags)
{
    return opened(AT_FDCWD, path, flags, 0, next<OpenAt>("openat"));
}

int __open64_2(const char* path, int flags)
{
    return opened(AT_FDCWD, path, flags, 0, next<OpenAt>("openat64"));
}

int __openat_2(int dirFd, const char* path, int flags)
{
    return opened(dirFd, path, flags, 0, next<OpenAt>("openat"));
}

int __openat64_2(int dirFd, const char* path, int flags)
{
    return opened(dirFd, path, flags, 0, next<OpenAt>("openat64"));
}

ssize_t write(int fd, const void* data, size_t size)
{
    if (isTracked(fd) && failsNow(Write, "write"))
        return -1;
    const bool paused = pauses(fd, size);
    const ssize_t written = next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
    if (paused)
        waitForTheTest();
    return written;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    if (isTracked(fd) && failsNow(Write, "pwrite"))
        return -1;
    const bool paused = pauses(fd, size);
    const ssize_t written =
        next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, data, size, offset);
    if (paused)
        waitForTheTest();
    return written;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    if (isTracked(fd) && failsNow(Write, "pwrite64"))
        return -1;
    const bool paused = pauses(fd, size);
    const ssize_t written =
        next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, data, size, offset);
    if (paused)
        waitForTheTest();
    return written;
}

ssize_t writev(int fd, const iovec* parts, int count)
{
    if (isTracked(fd) && failsNow(Write, "writev"))
        return -1;
    return next<ssize_t (*)(int, const iovec*, int)>("writev")(fd, parts, count);
}

int fsync(int fd)
{
    if (isTracked(fd) && failsNow(Sync, "fsync"))
        return -1;
    return next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (isTracked(fd) && failsNow(Sync, "fdatasync"))
        return -1;
    return next<int (*)(int)>("fdatasync")(fd);
}

int syncfs(int fd)
{
    if (isTracked(fd) && failsNow(Sync, "syncfs"))
        return -1;
    return next<int (*)(int)>("syncfs")(fd);
}

int rename(const char* from, const char* to)
{
    if ((inFolder(AT_FDCWD, from) || inFolder(AT_FDCWD, to)) && failsNow(Rename, "rename"))
        return -1;
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if ((inFolder(fromDir, from) || inFolder(toDir, to)) && failsNow(Rename, "rename"))
        return -1;
    return next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    if ((inFolder(fromDir, from) || inFolder(toDir, to)) && failsNow(Rename, "rename"))
        return -1;
    return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromDir, from, toDir, to, flags);
}

int fchmod(int fd, mode_t mode)
{
    if (isTracked(fd) && failsNow(Chmod, "fchmod"))
        return -1;
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    if (isTracked(fd) && failsNow(Chmod, "fchown"))
        return -1;
    return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int flock(int fd, int operation)
{
    if (isTracked(fd) && failsNow(Lock, "flock"))
        return -1;
    return next<int (*)(int, int)>("flock")(fd, operation);
}

int lstat(const char* path, struct stat* info)
{
    maybeSwap(AT_FDCWD, path);
    return next<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

int lstat64(const char* path, struct stat64* info)
{
    maybeSwap(AT_FDCWD, path);
    return next<int (*)(const char*, struct stat64*)>("lstat64")(path, info);
}

// A look at a name that does not follow it, as lstat.
int fstatat(int dirFd, const char* path, struct stat* info, int flags)
{
    if (flags & AT_SYMLINK_NOFOLLOW)
        maybeSwap(dirFd, path);
    return next<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirFd, path, info, flags);
}

int fstatat64(int dirFd, const char* path, struct stat64* info, int flags)
{
    if (flags & AT_SYMLINK_NOFOLLOW)
        maybeSwap(dirFd, path);
    return next<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(dirFd, path, info,
                                                                             flags);
}

int close(int fd)
{
    const bool ours = isTracked(fd);
    if (ours && fault().kind == SlowClose && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        timespec wait{0, fault().nth * 1000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    track(fd, false);
    const int result = next<int (*)(int)>("close")(fd);
    if (ours && result == 0 && failsNow(Close, "close"))
        return -1;
    return result;
}

} // extern "C"
