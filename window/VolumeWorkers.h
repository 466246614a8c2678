// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Mounts.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace window {

// The window's work on disks and shares, done off its thread, so that a slow or dead one never
// keeps it from answering. Each volume has one worker of its own in the process, started when
// first needed, which takes that volume's requests in turn: a volume that does not answer holds
// its own requests and one thread, never the window nor another volume's requests, however often
// the user asks it again. A volume is a mount, known by the number the kernel gives each mount:
// a share unmounted and mounted again at the same place gets a fresh worker, the old one's
// thread left to end when the kernel lets it go.
//
// The window waits for an answer a moment in place (its patience, well under what a user sees as
// a pause): from a disk that answers at once it takes the answer there and then, so that
// everything happens in the order it would if the work were done in place. A later answer
// arrives through the event loop, unless its request was dropped meanwhile (the user has gone
// elsewhere).
class VolumeWorkers : public QObject
{
    Q_OBJECT

public:
    using Ticket = quint64;

    explicit VolumeWorkers(QObject* parent = nullptr);
    // Requests not begun are dropped; those under way end on their own, unheard.
    ~VolumeWorkers() override;

    // How long a request may go unanswered before the window says that its volume does not
    // answer: longer than a share or a disk in use takes to answer, shorter than a user waits
    // before wondering.
    static constexpr std::chrono::milliseconds kDeadline{2000};
    // How long the window waits in place for an answer: about a frame of the screen, which no
    // user sees as a pause. Tests that drive the window on a healthy disk may wait as long as
    // the deadline, so that they never depend on its speed.
    static constexpr std::chrono::milliseconds kPatience{15};
    static std::chrono::milliseconds patience();
    static void setPatience(std::chrono::milliseconds patience);

    enum class Waiting
    {
        Patiently, // for the patience, in place
        No         // not at all: the answer comes through the event loop
    };

    // Does work(where) on the worker of the volume that holds the path once its links are
    // followed, where saying where the path really lies (or that it could not be followed: the
    // work on the path finds why), then done(result) on the window's thread:
    // at once, before this returns, when the answer came within the patience (a request queued
    // behind one that has outlasted the patience, on a volume that does not answer, is not waited
    // for); else when it comes. Each link is followed on the worker of the volume it lies on, so
    // that a link into a share that does not answer holds that share's worker alone.
    // slow(volume) runs once if the deadline passes first, with the root of the volume the request
    // waits for; the request stays until answered or dropped. Returns the request's ticket, 0 when
    // it was answered at once.
    template <typename Result>
    Ticket request(const QString& path, std::function<Result(const contour::PathWalk& where)> work,
                   std::function<void(Result)> done,
                   std::function<void(const QString& volume)> slow = {},
                   Waiting waiting = Waiting::Patiently)
    {
        auto result = std::make_shared<std::optional<Result>>();
        return submit(
            path, {},
            [work = std::move(work), result](const contour::PathWalk& where) {
                *result = work(where);
            },
            [done = std::move(done), result] { done(std::move(**result)); }, std::move(slow),
            waiting);
    }

    // The same on a worker of its own, named, for work that lies on no volume (the drive list).
    template <typename Result>
    Ticket requestNamed(const QString& worker, std::function<Result()> work,
                        std::function<void(Result)> done,
                        std::function<void(const QString& volume)> slow = {},
                        Waiting waiting = Waiting::Patiently)
    {
        auto result = std::make_shared<std::optional<Result>>();
        return submit(
            {}, worker,
            [work = std::move(work), result](const contour::PathWalk&) { *result = work(); },
            [done = std::move(done), result] { done(std::move(**result)); }, std::move(slow),
            waiting);
    }

    // The answer if it comes within the patience; nothing, and the request dropped, if not.
    template <typename Result>
    std::optional<Result> quickly(const QString& path,
                                  std::function<Result(const contour::PathWalk& where)> work)
    {
        std::optional<Result> answer;
        drop(request<Result>(path, std::move(work),
                             [&answer](Result result) { answer = std::move(result); }));
        return answer;
    }

    // Waits in place for a request's answer until the given moment; true once it is answered,
    // its done() run (or when the request is no longer pending).
    bool waitFor(Ticket ticket, std::chrono::steady_clock::time_point until);
    // Drops a request: its work is skipped if it has not begun, its answer dropped.
    void drop(Ticket ticket);
    // Whether a request has not been answered or dropped yet.
    bool pending() const;
    bool pending(Ticket ticket) const;
    // While a request's done() runs: the root of the volume that answered it.
    QString answeringVolume() const { return answering_; }
    // The root of the volume a request waits on; nothing once it is answered or dropped.
    QString volumeOf(Ticket ticket) const;

signals:
    // A request was answered later than at once, or dropped.
    void answered();

private:
    struct Job;
    struct Volume;
    struct Mailbox;

    Ticket submit(const QString& path, const QString& worker,
                  std::function<void(const contour::PathWalk& where)> work,
                  std::function<void()> done, std::function<void(const QString& volume)> slow,
                  Waiting waiting);
    void deliver(const std::shared_ptr<Job>& job);
    static void route(const std::shared_ptr<Job>& job, const contour::Mounts& mounts);
    static bool step(const std::shared_ptr<Job>& job);
    static void runWhereNoThread(const std::shared_ptr<Job>& job);

    std::shared_ptr<Mailbox> mailbox_;
    std::map<Ticket, std::shared_ptr<Job>> jobs_; // not answered or dropped yet
    Ticket next_ = 1;
    QString answering_;
};

} // namespace window
