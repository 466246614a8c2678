// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// How a file is saved on Linux: new contents written beside it, confirmed by the system and
// renamed over it, the folder then synced; or, where a replacement would change what the file
// is, written in place.

#include "contour/FileWrite.h"

#include "contour/FileWrite_p.h"
#include "contour/SystemError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStorageInfo>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace contour {

namespace detail {

namespace {

QString sentence(const QString& reason)
{
    return reason + u'.';
}

// The file a save writes, as the system sees it.
struct Target
{
    QByteArray name; // the path, as the system takes it
    QString folder;  // absolute
    QByteArray folderName;
    bool exists = false;
    struct stat info
    {
    };

    explicit Target(const QString& path)
        : name(QFile::encodeName(path)), folder(QFileInfo(path).absolutePath()),
          folderName(QFile::encodeName(folder))
    {
    }
};

// The new contents beside the target, open and locked until they take its place.
struct Replacement
{
    int fd = -1;
    QByteArray temporary;
    qint64 size = 0;
    dev_t device = 0;
};

enum class Way
{
    Replace,
    InPlace
};

// How the target can be saved; a refusal when it cannot be.
std::optional<WriteResult> chooseWay(Target& target, Way& way)
{
    if (::stat(target.name.constData(), &target.info) == 0)
        target.exists = true;
    else if (errno != ENOENT) // a link loop, a folder that cannot be searched, a failing disk
        return WriteResult::refused(cannotLook(systemReason(errno)));
    if (target.exists && !S_ISREG(target.info.st_mode))
        return WriteResult::refused(notRegular());
    const bool folderWritable = ::access(target.folderName.constData(), W_OK) == 0;
    const int folderError = errno;
    if (!target.exists) {
        if (!folderWritable)
            return WriteResult::refused(folderRefused(target.folder, systemReason(folderError)));
        way = Way::Replace;
        return std::nullopt;
    }
    if (::access(target.name.constData(), W_OK) != 0) {
        const int error = errno;
        if (!folderWritable)
            return WriteResult::refused(folderRefused(target.folder, systemReason(folderError)));
        return WriteResult::refused(existingRefused(systemReason(error)));
    }
    way = folderWritable && target.info.st_nlink == 1 ? Way::Replace : Way::InPlace;
    return std::nullopt;
}

int writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

int syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// The folder's entries (the new name) made to last; a folder that can be written but not read,
// or that cannot be synced alone, has its whole file system synced instead.
int syncFolder(const QByteArray& folder, int fileOnIt)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = 0;
    if (fd >= 0) {
        while (::fsync(fd) != 0 && (error = errno) == EINTR)
            error = 0;
        ::close(fd);
        if (error != EINVAL && error != EBADF)
            return error;
    }
    return ::syncfs(fileOnIt) == 0 ? 0 : errno;
}

std::atomic<int> nextBeside{0};

// Creates the file beside the target that receives the new contents, unreadable by others until
// it has the earlier file's mode. It stays locked while it is open, so that no other run clears
// it as a leftover (where locks are not offered, no run clears it at all).
int createBeside(const Target& target, Replacement& made)
{
    const mode_t mode = target.exists ? 0600 : 0666;
    for (int tries = 0; tries < 100; ++tries) {
        static const pid_t self = ::getpid();
        made.temporary =
            QFile::encodeName(besideName(target.folder, self, nextBeside++, QStringLiteral("tmp")));
        made.fd = ::open(made.temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
        if (made.fd >= 0) {
            ::flock(made.fd, LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Closes and removes the new contents; the reason, with what could not be removed.
QString discarded(Replacement& made, const QString& reason)
{
    ::close(made.fd);
    made.fd = -1;
    if (::unlink(made.temporary.constData()) != 0 && errno != ENOENT)
        return withLeftover(reason, QFile::decodeName(made.temporary), systemReason(errno));
    return reason;
}

// --- Access control lists and extended attributes, kept as cp -a keeps them.

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kDefaultAcl = "system.posix_acl_default";

// What a *xattr call reads, in a buffer grown as long as the call says it is too small; nothing,
// with errno set, when it fails otherwise.
template <typename Read> std::optional<QByteArray> attributeBytes(Read read)
{
    QByteArray buffer(1024, Qt::Uninitialized);
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = read(buffer.data(), size_t(buffer.size()));
        if (size >= 0) {
            buffer.truncate(size);
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt;
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        buffer.resize(needed + 1);
    }
    return std::nullopt;
}

// The names of the extended attributes; none on a file system that keeps none.
template <typename List> std::optional<QList<QByteArray>> attributeNames(List list)
{
    const auto listed = attributeBytes(list);
    if (!listed)
        return errno == ENOTSUP ? std::optional(QList<QByteArray>{}) : std::nullopt;
    QList<QByteArray> names = listed->split('\0');
    names.removeAll(QByteArray());
    return names;
}

// The earlier file's access control list (through libacl, which keeps the mode's group bits its
// mask) and its other extended attributes given to the new contents, and those the new file took
// from its folder removed; false when one of them could not be.
bool keepAttributes(const QByteArray& from, int to)
{
    const auto earlier =
        attributeNames([&](char* list, size_t size) { return ::listxattr(from, list, size); });
    const auto made =
        attributeNames([&](char* list, size_t size) { return ::flistxattr(to, list, size); });
    if (!earlier || !made)
        return false;
    if (earlier->isEmpty() && made->isEmpty())
        return true;
    const QByteArray accessAcl(kAccessAcl.data(), qsizetype(kAccessAcl.size()));
    if (earlier->contains(accessAcl) || made->contains(accessAcl)) {
        acl_t acl = ::acl_get_file(from.constData(), ACL_TYPE_ACCESS);
        if (!acl)
            return false;
        const bool kept = ::acl_set_fd(to, acl) == 0;
        ::acl_free(acl);
        if (!kept)
            return false;
    }
    for (const QByteArray& name : *earlier) {
        if (name == accessAcl || name == QByteArrayView(kDefaultAcl.data(), kDefaultAcl.size()))
            continue;
        const auto value = attributeBytes([&](char* data, size_t size) {
            return ::getxattr(from.constData(), name.constData(), data, size);
        });
        if (!value)
            return false;
        const auto current = attributeBytes(
            [&](char* data, size_t size) { return ::fgetxattr(to, name.constData(), data, size); });
        if (current == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
    for (const QByteArray& name : *made) {
        if (name != accessAcl && !earlier->contains(name) &&
            ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    return true;
}

// The earlier file's owner, group, mode and attributes, given to the new contents.
bool keepIdentity(const Target& target, int fd, const struct stat& made)
{
    // Owner first: changing it clears the set-id bits that the mode then puts back.
    if ((made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid) &&
        ::fchown(fd, target.info.st_uid, target.info.st_gid) != 0)
        return false;
    if (::fchmod(fd, target.info.st_mode & 07777) != 0)
        return false;
    return keepAttributes(target.name, fd);
}

// --- Leftovers

// Removes the new contents that a killed run left in the folder: those whose lock no running
// program holds.
void clearLeftovers(const QByteArray& folder)
{
    DIR* const dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isLeftoverName(QString::fromLatin1(entry->d_name)))
            continue;
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            fd = ::openat(dirFd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened
        {
        }, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// --- Replacing

// The new contents written beside the target, not yet confirmed. Nothing when the target must be
// written in place instead, and a refusal when it cannot be saved.
struct Prepared
{
    Replacement replacement;
    std::optional<WriteResult> refusal;
    bool inPlace = false;
};

Prepared prepareReplacement(const Target& target, const QByteArray& bytes)
{
    Prepared prepared;
    Replacement& made = prepared.replacement;
    if (const int error = createBeside(target, made)) {
        if (target.exists && (error == EACCES || error == EPERM))
            prepared.inPlace = true;
        else
            prepared.refusal =
                WriteResult::refused(folderRefused(target.folder, systemReason(error)));
        return prepared;
    }
    struct stat created
    {
    };
    if (::fstat(made.fd, &created) != 0) {
        prepared.refusal = WriteResult::refused(discarded(made, sentence(systemReason(errno))));
        return prepared;
    }
    made.device = created.st_dev;
    // What the replacement could not keep, writing in place keeps. Should the new file stay
    // behind, unlocked, the next save into the folder clears it.
    if (target.exists && !keepIdentity(target, made.fd, created)) {
        discarded(made, QString());
        prepared.inPlace = true;
        return prepared;
    }
    if (const int error = writeAll(made.fd, bytes)) {
        prepared.refusal = WriteResult::refused(discarded(made, sentence(systemReason(error))));
        return prepared;
    }
    made.size = bytes.size();
    return prepared;
}

// The confirmed contents checked, then renamed over the target; a refusal when they cannot be.
std::optional<WriteResult> place(const Target& target, Replacement& made)
{
    struct stat written
    {
    };
    if (::fstat(made.fd, &written) != 0)
        return WriteResult::refused(discarded(made, sentence(systemReason(errno))));
    if (written.st_size != made.size)
        return WriteResult::refused(discarded(made, u"l'écriture est restée incomplète."_qs));
    if (::rename(made.temporary.constData(), target.name.constData()) != 0)
        return WriteResult::refused(discarded(made, sentence(systemReason(errno))));
    return std::nullopt;
}

// Once the new contents have taken the target's place: the outcome, given how the folder's sync
// went.
WriteResult settle(Replacement& made, int folderError)
{
    const int closed = ::close(made.fd) == 0 ? 0 : errno;
    made.fd = -1;
    if (folderError != 0)
        return WriteResult::unconfirmed(placedNotConfirmed(systemReason(folderError)));
    if (closed != 0)
        return WriteResult::unconfirmed(placedNotConfirmed(systemReason(closed)));
    return WriteResult::written();
}

// --- Writing in place

// Room for the new contents before anything is written over: the process's file-size limit,
// then the space itself, reserved where the file system can, else looked up.
std::optional<QString> makeRoom(int fd, const QString& folder, qint64 size, qint64 earlierSize)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(size) > limit.rlim_cur)
        return sentence(systemReason(EFBIG));
    if (size <= earlierSize)
        return std::nullopt;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return std::nullopt;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return sentence(systemReason(errno));
    const QStorageInfo volume(folder);
    // One block more than the growth: the last block of the earlier contents may be full.
    const qint64 needed = size - earlierSize + qMax(volume.blockSize(), 4096);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed)
        return sentence(systemReason(ENOSPC));
    return std::nullopt;
}

// Empties the file and writes it over, so that it keeps its inode, its other names, its owner,
// group, mode and attributes.
WriteResult writeInPlace(const Target& target, const QByteArray& bytes)
{
    const int fd = ::open(target.name.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WriteResult::refused(existingRefused(systemReason(errno)));
    const auto fail = [fd](const QString& reason) {
        ::close(fd);
        return WriteResult::refused(reason);
    };
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return fail(sentence(systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(notRegular());
    if (const auto refused = makeRoom(fd, target.folder, bytes.size(), info.st_size))
        return fail(*refused);

    const auto damaged = [&fail](int error) {
        return fail(incomplete(systemReason(error)));
    };
    // Written over from the start, then cut to its new length: emptying it first would also give
    // back the space just reserved.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nothing written yet leaves the file as it was.
            const int error = n < 0 ? errno : EIO;
            return done == 0 ? fail(sentence(systemReason(error))) : damaged(error);
        }
        done += n;
    }
    if (::ftruncate(fd, bytes.size()) != 0)
        return damaged(errno);
    if (const int error = syncFile(fd))
        return damaged(error);
    if (::close(fd) != 0)
        return WriteResult::unconfirmed(placedNotConfirmed(systemReason(errno)));
    return WriteResult::written();
}

// --- One sync for many files

// Whether the kernel reports, to a sync of a whole file system, the write errors of each file on
// it since the file the sync is asked through was opened (Linux 5.8 and later).
bool kernelReportsErrorsToSyncfs()
{
    static const bool reports = [] {
        utsname system{};
        if (::uname(&system) != 0)
            return false;
        const std::string_view release = system.release;
        int major = 0, minor = 0;
        const char* end = release.data() + release.size();
        auto read = std::from_chars(release.data(), end, major);
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != '.')
            return false;
        read = std::from_chars(read.ptr + 1, end, minor);
        return read.ec == std::errc() && (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
}

// Whether one sync of the file system confirms every file written on it: local file systems whose
// sync writes every file's data and reports its errors. Network and FUSE file systems are synced
// file by file, as their own servers confirm each file.
bool oneSyncConfirmsAll(int fd)
{
    if (!kernelReportsErrorsToSyncfs())
        return false;
    struct statfs system
    {
    };
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case MSDOS_SUPER_MAGIC: // USB sticks and memory cards
    case EXFAT_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The first half of every save: the way chosen and, for a replacement, the new contents written
// beside the target into made, to be confirmed. The outcome when the save ends there: refused,
// or written in place. The folder is rid of what killed runs left first, unless cleared already
// holds it (the folders a group has cleared; none for a single save, which always clears).
std::optional<WriteResult> begin(Target& target, const QByteArray& bytes, Replacement& made,
                                 QSet<QByteArray>* cleared)
{
    Way way = Way::Replace;
    if (auto refusal = chooseWay(target, way))
        return refusal;
    if (way == Way::Replace) {
        if (!cleared || !cleared->contains(target.folderName)) {
            clearLeftovers(target.folderName);
            if (cleared)
                cleared->insert(target.folderName);
        }
        Prepared prepared = prepareReplacement(target, bytes);
        if (prepared.refusal)
            return prepared.refusal;
        if (!prepared.inPlace) {
            made = prepared.replacement;
            return std::nullopt;
        }
    }
    return writeInPlace(target, bytes);
}

} // namespace

WriteResult writeFile(const QString& path, const QByteArray& bytes,
                      const std::function<void()>& /* whileWaiting: nothing here waits */)
{
    Target target(path);
    Replacement made;
    if (auto ended = begin(target, bytes, made, nullptr))
        return *ended;
    if (const int error = syncFile(made.fd))
        return WriteResult::refused(discarded(made, notConfirmed(systemReason(error))));
    if (auto refusal = place(target, made))
        return *refusal;
    return settle(made, syncFolder(target.folderName, made.fd));
}

} // namespace detail

namespace {

// Closes, on threads of their own, the earlier files that a group's new ones replaced: the
// system frees their blocks then, which on some disks (ext4 with online discard, which waits for
// the disk at each file) costs more than writing the new ones, while the batch goes on. Several
// threads, so that those waits overlap.
class Releaser
{
public:
    ~Releaser()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void release(std::vector<int> files)
    {
        if (files.empty())
            return;
        {
            std::lock_guard lock(mutex_);
            files_.insert(files_.end(), files.begin(), files.end());
        }
        while (threads_.size() < kThreads)
            threads_.emplace_back([this] { run(); });
        ready_.notify_all();
    }

private:
    static constexpr std::size_t kThreads = 4;

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return ending_ || !files_.empty(); });
            if (files_.empty())
                return; // ending, and nothing left
            const int fd = files_.back();
            files_.pop_back();
            lock.unlock();
            ::close(fd);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<int> files_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

// The caller writes each group's new contents; a thread of its own confirms the group and puts
// its files in place, while the caller writes the next group.
class WriteGroup::Private
{
public:
    struct Entry
    {
        detail::Target target;
        detail::Replacement replacement; // open until it takes the target's place
        std::optional<WriteResult> result;
    };
    using Group = std::vector<Entry>;

    ~Private()
    {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                ending_ = true;
            }
            toWorker_.notify_one();
            worker_.join();
        }
        const auto drop = [](Group& group) {
            for (Entry& entry : group) {
                if (entry.replacement.fd >= 0)
                    detail::discarded(entry.replacement, QString());
            }
        };
        drop(entries_);
        drop(committing_);
        for (Group& group : groups_)
            drop(group);
    }

    // The file's new contents written beside it, to wait for the group's confirmation; or
    // written in place, or refused, at once.
    void prepare(const QString& path, const QByteArray& bytes)
    {
        using namespace detail;
        if (entries_.empty())
            age_.start();
        ++added_;
        Entry& entry = entries_.emplace_back(Entry{Target(followLinks(path)), {}, {}});
        entry.result = begin(entry.target, bytes, entry.replacement, &cleared_);
        if (!entry.result) {
            bytes_ += bytes.size();
            ++waiting_;
        }
        if (waiting_ >= maxWaiting_ || bytes_ >= (qint64(32) << 20) || age_.elapsed() >= 1000)
            handOver();
    }

    std::vector<WriteResult> takeReady()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(ready_, {});
    }

    std::vector<WriteResult> finish()
    {
        if (!entries_.empty())
            handOver();
        std::unique_lock lock(mutex_);
        toCaller_.wait(lock, [this] { return told_ == added_; });
        return std::exchange(ready_, {});
    }

private:
    // The group goes to the thread that confirms it; one more may wait for it, no more.
    void handOver()
    {
        std::unique_lock lock(mutex_);
        toCaller_.wait(lock, [this] { return groups_.empty(); });
        groups_.push_back(std::exchange(entries_, {}));
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
        lock.unlock();
        toWorker_.notify_one();
        bytes_ = 0;
        waiting_ = 0;
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            toWorker_.wait(lock, [this] { return ending_ || !groups_.empty(); });
            if (ending_)
                return;
            committing_ = std::move(groups_.front());
            groups_.pop_front();
            lock.unlock();
            toCaller_.notify_all();
            std::vector<WriteResult> results = commit(committing_);
            committing_.clear();
            lock.lock();
            told_ += qsizetype(results.size());
            ready_.insert(ready_.end(), std::make_move_iterator(results.begin()),
                          std::make_move_iterator(results.end()));
            toCaller_.notify_all();
        }
    }

    std::vector<WriteResult> commit(Group& entries);

    // The caller's own.
    Group entries_;
    QSet<QByteArray> cleared_; // folders already rid of what killed runs left
    qint64 bytes_ = 0;
    QElapsedTimer age_;
    int waiting_ = 0;
    qsizetype added_ = 0;
    // Each waiting file holds a descriptor, and so does the earlier file it replaces until it is
    // released; two groups may wait at once: together, most of what the process may open.
    const int maxWaiting_ = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 256;
        return int(qBound<rlim_t>(1, limit.rlim_cur / 6, 256));
    }();

    // Shared with the thread that confirms.
    std::mutex mutex_;
    std::condition_variable toWorker_, toCaller_;
    std::deque<Group> groups_;
    std::vector<WriteResult> ready_;
    qsizetype told_ = 0;
    bool ending_ = false;
    std::thread worker_;

    // That thread's own.
    Group committing_;
    Releaser releaser_;
};

WriteGroup::WriteGroup() : d_(std::make_unique<Private>())
{
    refuseFileSizeSignal();
}

WriteGroup::~WriteGroup() = default;

void WriteGroup::add(const QString& path, const QByteArray& bytes)
{
    d_->prepare(path, bytes);
}

std::vector<WriteResult> WriteGroup::takeReady()
{
    return d_->takeReady();
}

std::vector<WriteResult> WriteGroup::finish()
{
    return d_->finish();
}

std::vector<WriteResult> WriteGroup::Private::commit(Group& entries)
{
    using namespace detail;
    const auto waiting = [](const Entry& entry) {
        return entry.replacement.fd >= 0;
    };

    // Confirmed by one sync of each file system where that is enough; file by file elsewhere,
    // and wherever that sync failed, to find which file it was. A file alone on its file system
    // is synced alone, which costs less.
    QHash<dev_t, int> onDevice;
    for (const Entry& entry : entries) {
        if (waiting(entry))
            ++onDevice[entry.replacement.device];
    }
    QHash<dev_t, bool> confirmedByOne;
    for (const Entry& entry : entries) {
        const dev_t device = entry.replacement.device;
        if (waiting(entry) && !confirmedByOne.contains(device))
            confirmedByOne.insert(device, onDevice.value(device) > 1 &&
                                              oneSyncConfirmsAll(entry.replacement.fd) &&
                                              ::syncfs(entry.replacement.fd) == 0);
    }
    for (Entry& entry : entries) {
        if (!waiting(entry) || confirmedByOne.value(entry.replacement.device))
            continue;
        if (const int error = syncFile(entry.replacement.fd))
            entry.result = WriteResult::refused(
                discarded(entry.replacement, notConfirmed(systemReason(error))));
    }
    // The earlier files stay open until released, so that freeing them does not hold the batch.
    std::vector<int> earlier;
    for (Entry& entry : entries) {
        if (!waiting(entry))
            continue;
        const int held = entry.target.exists ? ::open(entry.target.name.constData(),
                                                      O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
                                             : -1;
        if (auto refusal = place(entry.target, entry.replacement))
            entry.result = *refusal;
        if (held >= 0)
            earlier.push_back(held);
    }
    // Each folder synced once, for all the names it received.
    QHash<QByteArray, int> folderErrors;
    for (const Entry& entry : entries) {
        if (waiting(entry) && !folderErrors.contains(entry.target.folderName))
            folderErrors.insert(entry.target.folderName,
                                syncFolder(entry.target.folderName, entry.replacement.fd));
    }
    std::vector<WriteResult> results;
    results.reserve(entries.size());
    for (Entry& entry : entries) {
        if (waiting(entry))
            entry.result = settle(entry.replacement, folderErrors.value(entry.target.folderName));
        results.push_back(*entry.result);
    }
    releaser_.release(std::move(earlier));
    return results;
}

void refuseFileSizeSignal()
{
    struct sigaction current
    {
    };
    // A handler someone installed is theirs to keep.
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace contour
