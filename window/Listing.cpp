// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Listing.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace window {

namespace {

std::atomic<std::chrono::milliseconds::rep> patienceMs{40};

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
    State state = State::Queued; // under the volume's lock
    bool told = false;           // the window's thread only
};

// What a volume's worker shares with the window: its queue, and whether it should end.
struct Listing::Volume
{
    std::mutex mutex;
    std::condition_variable work, answered;
    std::deque<std::shared_ptr<Job>> queue;
    bool ending = false;
    bool running = false; // a request is being worked on, since:
    std::chrono::steady_clock::time_point runningSince;
    bool started = false;
    bool alone = false; // no thread could be started: the window does the work itself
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
    for (auto& [name, volume] : volumes_) {
        std::lock_guard lock(volume->mutex);
        volume->ending = true;
        for (const auto& job : volume->queue)
            job->state = Job::State::Dropped;
        volume->queue.clear();
        volume->work.notify_all();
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
    std::shared_ptr<Volume>& volume = volumes_[name];
    if (!volume)
        volume = std::make_shared<Volume>();
    job->volume = volume;

    // A volume busy with an earlier request for longer than the patience (a slow or dead one) is
    // not waited for.
    bool idle = true;
    {
        std::lock_guard lock(volume->mutex);
        idle = !volume->running ||
               std::chrono::steady_clock::now() - volume->runningSince < patience();
        volume->queue.push_back(job);
        if (!volume->started && !volume->alone) {
            // The worker holds the volume and the mailbox, not the window: it may outlive it.
            const auto worker = [volume, mailbox = mailbox_] {
                std::unique_lock lock(volume->mutex);
                for (;;) {
                    volume->work.wait(lock,
                                      [&] { return volume->ending || !volume->queue.empty(); });
                    if (volume->ending)
                        return;
                    const std::shared_ptr<Job> next = volume->queue.front();
                    volume->queue.pop_front();
                    next->state = Job::State::Running;
                    volume->running = true;
                    volume->runningSince = std::chrono::steady_clock::now();
                    lock.unlock();
                    next->work();
                    lock.lock();
                    volume->running = false;
                    if (next->state == Job::State::Running)
                        next->state = Job::State::Answered;
                    volume->answered.notify_all();
                    lock.unlock();
                    mailbox->post(next);
                    lock.lock();
                }
            };
            // A thread Qt knows: its data (which a listing may make) is cleaned up as the thread
            // ends, as for no thread started behind Qt's back on Windows. It deletes itself once
            // it ends; one that a dead volume holds ends with the process.
            QThread* const thread = QThread::create(worker);
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            thread->start();
            volume->started = thread->isRunning() || thread->isFinished();
            if (!volume->started) {
                delete thread;
                volume->alone = true; // no thread to be had: the work is done here
            }
        }
    }
    if (volume->alone) {
        {
            std::lock_guard lock(volume->mutex);
            volume->queue.pop_back();
        }
        job->work();
        job->told = true;
        job->done();
        return 0;
    }
    volume->work.notify_one();

    // A moment's patience: a disk that answers at once is answered in place.
    {
        std::unique_lock lock(volume->mutex);
        if (waiting == Waiting::Patiently && idle)
            volume->answered.wait_for(lock, patience(),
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
