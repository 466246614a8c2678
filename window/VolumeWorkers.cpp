// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/VolumeWorkers.h"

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

std::atomic<std::chrono::milliseconds::rep> patienceMs{VolumeWorkers::kPatience.count()};

// Every volume's queue and every request's state, under one lock: a request moves from one
// volume's worker to another's while its path is followed.
std::mutex guard;
// A request answered, or set aside behind a volume that does not answer: for the window, when it
// waits in place.
std::condition_variable changed;

} // namespace

struct VolumeWorkers::Job
{
    enum class State
    {
        Queued,
        Running,
        Answered,
        Dropped
    };

    Ticket ticket = 0;
    std::optional<contour::PathWalk> walk; // the path followed so far; none on a named worker
    QString worker;                        // the named worker's name
    std::function<void(const contour::PathWalk&)>
        work;                   // on the volume's worker, with where the path lies
    std::function<void()> done; // on the window's thread
    std::function<void(const QString&)> slow;
    std::shared_ptr<Volume> volume; // where it is queued, runs, or was answered
    std::shared_ptr<Mailbox> mailbox;
    State state = State::Queued;
    bool setAside = false; // queued behind a volume that does not answer
    bool told = false;     // the window's thread only
};

// A volume's worker and its queue, one for the whole process: whatever window asks, a volume
// costs one thread. The worker lives as long as the process, waiting when it has nothing to do:
// a thread that ends after it has listed a folder through Qt is what Windows handles worst.
struct VolumeWorkers::Volume
{
    QString root;                  // as the user knows it: "/", "/mnt/nas", "C:/"
    contour::Mounts::Volume mount; // the mount it is, for a volume that holds paths
    std::condition_variable work;
    std::deque<std::shared_ptr<Job>> queue;
    bool running = false; // a request is being worked on, since:
    std::chrono::steady_clock::time_point runningSince;
    bool threaded = false; // a worker serves it; else whoever queues a request does its work

    // The volume a request goes to next, its worker started if it has none: asked again each
    // time, as a process limit that once refused a thread may allow one now. Under the guard.
    static std::shared_ptr<Volume> forJob(const Job& job, const contour::Mounts& mounts)
    {
        static std::map<QString, std::shared_ptr<Volume>> volumes;
        QString key, root;
        if (job.walk) {
            const contour::Mounts::Volume holding = mounts.holding(job.walk->resolved);
            root = holding.root;
#ifdef Q_OS_WIN
            key = root.toLower();
#else
            key = root + u'#' + QString::number(holding.id);
#endif
        } else {
            root = job.worker;
            key = u'<' + job.worker;
        }
        std::shared_ptr<Volume>& volume = volumes[key];
        if (!volume) {
            volume = std::make_shared<Volume>();
            volume->root = root;
            if (job.walk)
                volume->mount = mounts.holding(job.walk->resolved);
        }
        if (!volume->threaded) {
            try {
                std::thread([volume] { volume->serve(); }).detach();
                volume->threaded = true;
            } catch (const std::system_error&) {
                // No thread to be had (a process limit): the work is done in place.
            }
        }
        return volume;
    }

    void serve();
};

// Where workers post their answers: the window, while it exists.
struct VolumeWorkers::Mailbox
{
    std::mutex mutex;
    QPointer<VolumeWorkers> workers;

    void post(const std::shared_ptr<Job>& job)
    {
        std::lock_guard lock(mutex);
        if (VolumeWorkers* const to = workers)
            QMetaObject::invokeMethod(
                to, [to, job] { to->deliver(job); }, Qt::QueuedConnection);
    }
};

// Queues a request on the volume it must go to next, from what its path has become. Under the
// guard.
void VolumeWorkers::route(const std::shared_ptr<Job>& job, const contour::Mounts& mounts)
{
    job->volume = Volume::forJob(*job, mounts);
    Volume& volume = *job->volume;
    job->state = Job::State::Queued;
    volume.queue.push_back(job);
    // Behind a request that has outlasted the patience: a volume that is slow or does not answer.
    if (volume.running && std::chrono::steady_clock::now() - volume.runningSince >= patience()) {
        job->setAside = true;
        changed.notify_all();
    }
    volume.work.notify_one();
}

// One step of a request, the guard released: its path followed as far as the volume it is on
// goes, or, once it lies there, its work. True once answered; false when it must go on to another
// volume.
bool VolumeWorkers::step(const std::shared_ptr<Job>& job)
{
    if (!job->walk) {
        job->work(contour::PathWalk());
        return true;
    }
    contour::PathWalk& walk = *job->walk;
    const std::shared_ptr<const contour::Mounts> mounts = contour::Mounts::now();
    if (!walk.done())
        walk.followOn(*mounts);
    // A path that goes on elsewhere, or that the mount table now puts on another volume (one
    // mounted again meanwhile), goes there. One that could not be followed is worked on here,
    // by the path the user gave: the work finds why.
    if (!walk.stopped &&
        (!walk.rest.isEmpty() || !(mounts->holding(walk.resolved) == job->volume->mount)))
        return false;
    job->work(walk);
    return true;
}

void VolumeWorkers::Volume::serve()
{
    std::unique_lock lock(guard);
    for (;;) {
        work.wait(lock, [this] { return !queue.empty(); });
        const std::shared_ptr<Job> next = queue.front();
        queue.pop_front();
        next->state = Job::State::Running;
        running = true;
        runningSince = std::chrono::steady_clock::now();
        lock.unlock();
        const bool answered = step(next);
        lock.lock();
        running = false;
        if (answered) {
            next->state = Job::State::Answered;
            changed.notify_all();
            lock.unlock();
            next->mailbox->post(next);
            lock.lock();
        } else if (next->state == Job::State::Running) {
            route(next, *contour::Mounts::now());
            lock.unlock();
            runWhereNoThread(next);
            lock.lock();
        }
    }
}

// A request queued on a volume that no thread serves (none could be started): done here, step by
// step, until it is answered or queued on a volume that a worker serves.
void VolumeWorkers::runWhereNoThread(const std::shared_ptr<Job>& job)
{
    std::unique_lock lock(guard);
    while (job->state == Job::State::Queued && !job->volume->threaded) {
        std::erase(job->volume->queue, job);
        job->state = Job::State::Running;
        lock.unlock();
        const bool answered = step(job);
        lock.lock();
        if (job->state != Job::State::Running)
            return; // dropped meanwhile
        if (answered) {
            job->state = Job::State::Answered;
            changed.notify_all();
            lock.unlock();
            job->mailbox->post(job);
            return;
        }
        route(job, *contour::Mounts::now());
    }
}

std::chrono::milliseconds VolumeWorkers::patience()
{
    return std::chrono::milliseconds(patienceMs.load());
}

void VolumeWorkers::setPatience(std::chrono::milliseconds patience)
{
    patienceMs = patience.count();
}

VolumeWorkers::VolumeWorkers(QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->workers = this;
}

VolumeWorkers::~VolumeWorkers()
{
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->workers = nullptr;
    }
    std::lock_guard lock(guard);
    for (const auto& [ticket, job] : jobs_) {
        if (job->state == Job::State::Queued)
            std::erase(job->volume->queue, job);
        if (job->state == Job::State::Queued || job->state == Job::State::Running)
            job->state = Job::State::Dropped;
    }
}

VolumeWorkers::Ticket VolumeWorkers::submit(const QString& path, const QString& worker,
                                            std::function<void(const contour::PathWalk&)> work,
                                            std::function<void()> done,
                                            std::function<void(const QString&)> slow,
                                            Waiting waiting)
{
    auto job = std::make_shared<Job>();
    job->ticket = next_++;
    if (worker.isEmpty())
        job->walk = contour::PathWalk::of(path);
    job->worker = worker;
    job->work = std::move(work);
    job->done = std::move(done);
    job->slow = std::move(slow);
    job->mailbox = mailbox_;
    jobs_[job->ticket] = job;
    {
        std::lock_guard lock(guard);
        route(job, *contour::Mounts::now());
    }
    runWhereNoThread(job);

    // A moment's patience: a disk that answers at once is answered in place.
    if (waiting == Waiting::Patiently) {
        std::unique_lock lock(guard);
        changed.wait_for(lock, patience(),
                         [&] { return job->state == Job::State::Answered || job->setAside; });
        if (job->state == Job::State::Answered) {
            lock.unlock();
            jobs_.erase(job->ticket);
            job->told = true;
            answering_ = job->volume->root;
            job->done();
            answering_.clear();
            return 0;
        }
    }
    QTimer::singleShot(kDeadline, this, [this, ticket = job->ticket] {
        const auto found = jobs_.find(ticket);
        if (found == jobs_.end() || !found->second->slow)
            return;
        QString where;
        {
            std::lock_guard lock(guard);
            where = found->second->volume->root;
        }
        found->second->slow(where);
    });
    return job->ticket;
}

void VolumeWorkers::deliver(const std::shared_ptr<Job>& job)
{
    if (job->told)
        return;
    job->told = true;
    if (jobs_.erase(job->ticket) == 0)
        return; // dropped
    answering_ = job->volume->root;
    job->done();
    answering_.clear();
    emit answered();
}

bool VolumeWorkers::waitFor(Ticket ticket, std::chrono::steady_clock::time_point until)
{
    const auto found = jobs_.find(ticket);
    if (found == jobs_.end())
        return true;
    const std::shared_ptr<Job> job = found->second;
    {
        std::unique_lock lock(guard);
        changed.wait_until(lock, until, [&] { return job->state == Job::State::Answered; });
        if (job->state != Job::State::Answered)
            return false;
    }
    deliver(job);
    return true;
}

void VolumeWorkers::drop(Ticket ticket)
{
    const auto found = jobs_.find(ticket);
    if (found == jobs_.end())
        return;
    const std::shared_ptr<Job> job = found->second;
    jobs_.erase(found);
    job->told = true;
    {
        std::lock_guard lock(guard);
        if (job->state == Job::State::Queued)
            std::erase(job->volume->queue, job);
        if (job->state == Job::State::Queued || job->state == Job::State::Running)
            job->state = Job::State::Dropped;
    }
    emit answered();
}

QString VolumeWorkers::volumeOf(Ticket ticket) const
{
    const auto found = jobs_.find(ticket);
    if (found == jobs_.end())
        return {};
    std::lock_guard lock(guard);
    return found->second->volume->root;
}

bool VolumeWorkers::pending() const
{
    return !jobs_.empty();
}

bool VolumeWorkers::pending(Ticket ticket) const
{
    return jobs_.count(ticket) != 0;
}

} // namespace window
