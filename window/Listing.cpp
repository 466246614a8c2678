// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Listing.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <compare>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace window {

namespace {

std::atomic<std::chrono::milliseconds::rep> patienceMs{Listing::kPatience.count()};

} // namespace

struct Listing::Job
{
    enum class State
    {
        Queued,
        Running,
        Answered,
        Dropped
    };

    Ticket ticket = 0;
    std::function<void()> work; // on the volume's worker
    std::function<void()> done; // on the window's thread
    std::function<void()> slow;
    std::shared_ptr<Volume> volume;
    std::shared_ptr<Mailbox> mailbox;
    State state = State::Queued; // under the volume's lock
    bool told = false;           // the window's thread only
};

// A volume's worker and its queue, one for the whole process: whatever window asks, a volume
// costs one thread. The worker lives as long as the process, waiting when it has nothing to do:
// a thread that ends after it has listed a folder through Qt is what Windows handles worst.
struct Listing::Volume
{
    std::mutex mutex;
    std::condition_variable work, answered;
    std::deque<std::shared_ptr<Job>> queue;
    bool running = false; // a request is being worked on, since:
    std::chrono::steady_clock::time_point runningSince;
    bool alone = false; // no thread could be started: the window does the work itself

    static std::shared_ptr<Volume> named(const QString& name)
    {
        static std::mutex registry;
        static std::map<QString, std::shared_ptr<Volume>> volumes;
        std::lock_guard lock(registry);
        std::shared_ptr<Volume>& volume = volumes[name];
        if (!volume) {
            volume = std::make_shared<Volume>();
            try {
                std::thread([volume] { volume->serve(); }).detach();
            } catch (const std::system_error&) {
                volume->alone = true; // no thread to be had (a process limit)
            }
        }
        return volume;
    }

    void serve();
};

// Where workers post their answers: the window, while it exists.
struct Listing::Mailbox
{
    std::mutex mutex;
    QPointer<Listing> listing;

    void post(const std::shared_ptr<Job>& job)
    {
        std::lock_guard lock(mutex);
        if (Listing* const to = listing)
            QMetaObject::invokeMethod(
                to, [to, job] { to->deliver(job); }, Qt::QueuedConnection);
    }
};

void Listing::Volume::serve()
{
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return !queue.empty(); });
        const std::shared_ptr<Job> next = queue.front();
        queue.pop_front();
        next->state = Job::State::Running;
        running = true;
        runningSince = std::chrono::steady_clock::now();
        lock.unlock();
        next->work();
        lock.lock();
        running = false;
        next->state = Job::State::Answered;
        answered.notify_all();
        lock.unlock();
        next->mailbox->post(next);
        lock.lock();
    }
}

std::chrono::milliseconds Listing::patience()
{
    return std::chrono::milliseconds(patienceMs.load());
}

void Listing::setPatience(std::chrono::milliseconds patience)
{
    patienceMs = patience.count();
}

Listing::Listing(QObject* parent) : QObject(parent), mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->listing = this;
}

Listing::~Listing()
{
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->listing = nullptr;
    }
    for (const auto& [ticket, job] : jobs_) {
        std::lock_guard lock(job->volume->mutex);
        if (job->state == Job::State::Queued) {
            std::erase(job->volume->queue, job);
            job->state = Job::State::Dropped;
        }
    }
}

Listing::Ticket Listing::submit(const QString& name, std::function<void()> work,
                                std::function<void()> done, std::function<void()> slow,
                                Waiting waiting)
{
    auto job = std::make_shared<Job>();
    job->ticket = next_++;
    job->work = std::move(work);
    job->done = std::move(done);
    job->slow = std::move(slow);
    job->volume = Volume::named(name);
    job->mailbox = mailbox_;
    Volume& volume = *job->volume;

    if (volume.alone) {
        job->work();
        job->state = Job::State::Answered;
        if (waiting == Waiting::Patiently) {
            job->told = true;
            job->done();
            return 0;
        }
        jobs_[job->ticket] = job;
        mailbox_->post(job); // told through the event loop, as asked
        return job->ticket;
    }
    // A volume busy with an earlier request for longer than the patience (a slow or dead one) is
    // not waited for.
    bool idle = true;
    {
        std::lock_guard lock(volume.mutex);
        idle =
            !volume.running || std::chrono::steady_clock::now() - volume.runningSince < patience();
        volume.queue.push_back(job);
    }
    volume.work.notify_one();

    // A moment's patience: a disk that answers at once is answered in place.
    if (waiting == Waiting::Patiently) {
        std::unique_lock lock(volume.mutex);
        if (idle)
            volume.answered.wait_for(lock, patience(),
                                     [&] { return job->state == Job::State::Answered; });
        if (job->state == Job::State::Answered) {
            lock.unlock();
            job->told = true;
            job->done();
            return 0;
        }
    }
    jobs_[job->ticket] = job;
    QTimer::singleShot(kDeadline, this, [this, ticket = job->ticket] {
        const auto found = jobs_.find(ticket);
        if (found != jobs_.end() && found->second->slow)
            found->second->slow();
    });
    return job->ticket;
}

void Listing::deliver(const std::shared_ptr<Job>& job)
{
    if (job->told)
        return;
    job->told = true;
    if (jobs_.erase(job->ticket) == 0)
        return; // dropped
    job->done();
    emit answered();
}

bool Listing::settle(Ticket ticket, std::chrono::steady_clock::time_point until)
{
    const auto found = jobs_.find(ticket);
    if (found == jobs_.end())
        return true;
    const std::shared_ptr<Job> job = found->second;
    {
        std::unique_lock lock(job->volume->mutex);
        job->volume->answered.wait_until(lock, until,
                                         [&] { return job->state == Job::State::Answered; });
        if (job->state != Job::State::Answered)
            return false;
    }
    deliver(job);
    return true;
}

void Listing::drop(Ticket ticket)
{
    const auto found = jobs_.find(ticket);
    if (found == jobs_.end())
        return;
    const std::shared_ptr<Job> job = found->second;
    jobs_.erase(found);
    job->told = true;
    {
        std::lock_guard lock(job->volume->mutex);
        if (job->state == Job::State::Queued) {
            std::erase(job->volume->queue, job);
            job->state = Job::State::Dropped;
        }
    }
    emit answered();
}

bool Listing::pending() const
{
    return !jobs_.empty();
}

bool Listing::pending(Ticket ticket) const
{
    return jobs_.count(ticket) != 0;
}

} // namespace window
