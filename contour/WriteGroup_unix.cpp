// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Many files saved on Linux with one confirmation for many: the caller writes a group's new
// contents, a thread of the writer's confirms the group and puts its files in place while the
// caller writes the next one, and other threads release the earlier files. Every descriptor this
// holds is counted, so that a batch never runs out of them by its own doing; where no thread can
// be started, the caller does it all, slower but whole.

#include "contour/FileWrite.h"

#include "contour/FileWrite_p.h"
#include "contour/FileWrite_unix_p.h"
#include "contour/SystemError.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace contour {

namespace {

// The descriptors a group may hold at once, with the earlier files its threads hold until they
// release them.
class DescriptorBudget
{
public:
    DescriptorBudget() : free_(initial()), total_(free_) {}

    int total() const { return total_; }

    bool tryTake()
    {
        std::lock_guard lock(mutex_);
        if (free_ == 0)
            return false;
        --free_;
        return true;
    }

    void take()
    {
        std::unique_lock lock(mutex_);
        given_.wait(lock, [this] { return free_ > 0; });
        --free_;
    }

    void give(int count = 1)
    {
        if (count == 0)
            return;
        {
            std::lock_guard lock(mutex_);
            free_ += count;
        }
        given_.notify_all();
    }

private:
    // What the process may still open, less a reserve for the files it opens for a moment (the
    // file being read, a folder being synced or cleared); a few thousand at most, which is more
    // than the disk's waits call for.
    static int initial()
    {
        constexpr rlim_t kReserve = 32, kMost = 4096;
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 256;
        rlim_t open = 0;
        if (DIR* const fds = ::opendir("/proc/self/fd")) {
            while (::readdir(fds))
                ++open;
            ::closedir(fds);
        }
        const rlim_t used = open + kReserve;
        if (limit.rlim_cur == RLIM_INFINITY)
            return int(kMost);
        return int(limit.rlim_cur > used + 1 ? qMin(limit.rlim_cur - used, kMost) : 1);
    }

    std::mutex mutex_;
    std::condition_variable given_;
    int free_;
    const int total_;
};

// Closes, on threads of their own, the earlier files that a group's new ones replaced: the
// system frees their blocks then, which on some disks (ext4 with online discard, which waits for
// the disk at each file) costs more than writing the new ones, while the batch goes on. Several
// threads, so that those waits overlap; none, and the files are closed at once, where the system
// starts no thread.
class Releaser
{
public:
    explicit Releaser(DescriptorBudget& budget) : budget_(budget) {}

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
        while (threads_.size() < kThreads) {
            auto started = detail::startThread([this] { run(); });
            if (!started)
                break;
            threads_.push_back(std::move(*started));
        }
        if (threads_.empty()) {
            for (const int fd : files)
                ::close(fd);
            budget_.give(int(files.size()));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            files_.insert(files_.end(), files.begin(), files.end());
        }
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
            budget_.give();
            lock.lock();
        }
    }

    DescriptorBudget& budget_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<int> files_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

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
        if (worker_) {
            {
                std::lock_guard lock(mutex_);
                ending_ = true;
            }
            toWorker_.notify_one();
            worker_->join();
        }
        drop(entries_);
        drop(committing_);
        for (Group& group : groups_)
            drop(group);
    }

    // The file's new contents written beside it, to wait for the group's confirmation; or
    // written in place, or refused, at once.
    void prepare(detail::Target target, const QByteArray& bytes)
    {
        // A descriptor for the new contents: where none is free, the group goes to be
        // confirmed, which frees those it holds, and the releasers free the others.
        if (!budget_.tryTake()) {
            if (!entries_.empty())
                handOver();
            budget_.take();
        }
        if (entries_.empty())
            age_.start();
        ++added_;
        Entry& entry = entries_.emplace_back(Entry{std::move(target), {}, {}});
        entry.result = detail::begin(entry.target, bytes, entry.replacement, &known_);
        if (entry.result) {
            budget_.give(); // written in place or refused: nothing held
        } else {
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

    std::vector<std::optional<WriteResult>> stop()
    {
        Group dropped = std::exchange(entries_, {});
        std::unique_lock lock(mutex_);
        for (auto group = groups_.rbegin(); group != groups_.rend(); ++group)
            dropped.insert(dropped.begin(), std::make_move_iterator(group->begin()),
                           std::make_move_iterator(group->end()));
        groups_.clear();
        added_ -= qsizetype(dropped.size());
        toCaller_.wait(lock, [this] { return told_ == added_; });
        std::vector<std::optional<WriteResult>> results(std::make_move_iterator(ready_.begin()),
                                                        std::make_move_iterator(ready_.end()));
        ready_.clear();
        lock.unlock();
        for (Entry& entry : dropped)
            results.push_back(entry.result);
        drop(dropped);
        return results;
    }

private:
    // The files still waiting are removed, their earlier files left as they were.
    void drop(Group& group)
    {
        int held = 0;
        for (Entry& entry : group) {
            if (entry.replacement.fd >= 0) {
                detail::discarded(entry.replacement, QString());
                ++held;
            }
        }
        group.clear();
        budget_.give(held);
    }

    // The group goes to the thread that confirms it; one more may wait for it, no more. Without
    // that thread, the caller confirms it.
    void handOver()
    {
        std::unique_lock lock(mutex_);
        if (!worker_ && !alone_) {
            worker_ = detail::startThread([this] { run(); });
            alone_ = !worker_;
        }
        if (alone_) {
            lock.unlock();
            std::vector<WriteResult> results = commit(entries_);
            entries_.clear();
            lock.lock();
            tell(std::move(results));
        } else {
            toCaller_.wait(lock, [this] { return groups_.empty(); });
            groups_.push_back(std::exchange(entries_, {}));
            lock.unlock();
            toWorker_.notify_one();
        }
        bytes_ = 0;
        waiting_ = 0;
        known_.writable.clear(); // asked again for the next group
    }

    // Under the lock.
    void tell(std::vector<WriteResult> results)
    {
        told_ += qsizetype(results.size());
        ready_.insert(ready_.end(), std::make_move_iterator(results.begin()),
                      std::make_move_iterator(results.end()));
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
            tell(std::move(results));
            toCaller_.notify_all();
        }
    }

    std::vector<WriteResult> commit(Group& entries);

    DescriptorBudget budget_;

    // The caller's own.
    Group entries_;
    detail::KnownFolders known_; // what the saves already know of their folders
    qint64 bytes_ = 0;
    QElapsedTimer age_;
    int waiting_ = 0;
    // Two groups may wait at once, each file with its earlier one: a quarter of the budget each.
    const int maxWaiting_ = qBound(1, budget_.total() / 4, 256);

    // Shared with the thread that confirms.
    std::mutex mutex_;
    std::condition_variable toWorker_, toCaller_;
    std::deque<Group> groups_;
    std::vector<WriteResult> ready_;
    qsizetype added_ = 0;
    qsizetype told_ = 0;
    bool ending_ = false;
    bool alone_ = false; // no thread could be started
    std::optional<std::thread> worker_;

    // That thread's own.
    Group committing_;
    Releaser releaser_{budget_};
};

WriteGroup::WriteGroup() : d_(std::make_unique<Private>())
{
    refuseFileSizeSignal();
}

WriteGroup::~WriteGroup() = default;

void WriteGroup::add(const QString& path, const QByteArray& bytes)
{
    d_->prepare(detail::Target(path), bytes);
}

void WriteGroup::add(const std::shared_ptr<const Folder>& folder, const QString& name,
                     const Look& look, const QByteArray& bytes)
{
    if (look.link)
        d_->prepare(detail::Target(folder->path() + u'/' + name), bytes);
    else
        d_->prepare(detail::Target(folder, name, look), bytes);
}

std::vector<WriteResult> WriteGroup::takeReady()
{
    return d_->takeReady();
}

std::vector<WriteResult> WriteGroup::finish()
{
    return d_->finish();
}

std::vector<std::optional<WriteResult>> WriteGroup::stop()
{
    return d_->stop();
}

std::vector<WriteResult> WriteGroup::Private::commit(Group& entries)
{
    using namespace detail;
    const auto waiting = [](const Entry& entry) {
        return entry.replacement.fd >= 0;
    };
    int held = 0;
    for (const Entry& entry : entries)
        held += waiting(entry);

    // Confirmed by one sync of each file system where that is enough; file by file elsewhere,
    // and wherever that sync failed, to find which file it was. A file alone on its file system
    // is synced alone, which costs less.
    QHash<dev_t, int> onDevice;
    for (const Entry& entry : entries) {
        if (waiting(entry))
            ++onDevice[entry.replacement.made.st_dev];
    }
    QHash<dev_t, bool> confirmedByOne;
    for (const Entry& entry : entries) {
        const dev_t device = entry.replacement.made.st_dev;
        if (waiting(entry) && !confirmedByOne.contains(device))
            confirmedByOne.insert(device, onDevice.value(device) > 1 &&
                                              confirmsAllByOneSync(entry.target.medium()) &&
                                              ::syncfs(entry.replacement.fd) == 0);
    }
    const Medium* stopsAtTheCache = nullptr; // a medium whose syncs do not reach the device
    for (Entry& entry : entries) {
        if (!waiting(entry))
            continue;
        if (!entry.target.medium().syncsReachTheDevice)
            stopsAtTheCache = &entry.target.medium();
        if (confirmedByOne.value(entry.replacement.made.st_dev))
            continue;
        if (const int error = syncFile(entry.replacement.fd))
            entry.result = WriteResult::refused(
                discarded(entry.replacement, notConfirmed(systemReason(error))));
    }
    // There, the new contents reach the device before they take the earlier files' places.
    if (stopsAtTheCache)
        sendOut(*stopsAtTheCache);
    // Where the medium allows it, the earlier files stay open until released, so that freeing
    // them does not hold the batch; where the budget has no descriptor left for one, the rename
    // frees it at once.
    std::vector<int> earlier;
    for (Entry& entry : entries) {
        if (!waiting(entry))
            continue;
        int kept = -1;
        if (entry.target.exists && entry.target.medium().holdsEarlierAcrossRename &&
            budget_.tryTake()) {
            kept = ::openat(entry.target.folderFd(), entry.target.name.constData(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
            if (kept < 0)
                budget_.give();
        }
        if (auto refusal = place(entry.target, entry.replacement))
            entry.result = *refusal;
        if (kept >= 0)
            earlier.push_back(kept);
    }
    // Each folder synced once, for all the names it received.
    QHash<FileKey, int> folderErrors;
    for (const Entry& entry : entries) {
        const FileKey folder = entry.target.folder ? entry.target.folder->key() : FileKey();
        if (waiting(entry) && !folderErrors.contains(folder))
            folderErrors.insert(folder, syncFolder(entry.target.folderFd(), entry.replacement.fd));
    }
    std::vector<WriteResult> results;
    results.reserve(entries.size());
    for (Entry& entry : entries) {
        if (waiting(entry))
            entry.result =
                finishPlaced(entry.replacement, folderErrors.value(entry.target.folder->key()));
        results.push_back(*entry.result);
    }
    // And the new names before any is told.
    if (stopsAtTheCache)
        sendOut(*stopsAtTheCache);
    budget_.give(held);
    releaser_.release(std::move(earlier));
    return results;
}

} // namespace contour
