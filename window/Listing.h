// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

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
// the user asks it again.
//
// The window waits for an answer a moment in place (its patience, well under what a user sees as
// a pause): from a disk that answers at once it takes the answer there and then, so that
// everything happens in the order it would if the work were done in place. A later answer
// arrives through the event loop, unless its request was dropped meanwhile (the user has gone
// elsewhere).
class Listing : public QObject
{
    Q_OBJECT

public:
    using Ticket = quint64;

    explicit Listing(QObject* parent = nullptr);
    // Requests not begun are dropped; those under way end on their own, unheard.
    ~Listing() override;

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

    // Does work on the worker of the volume, then done(result) on the window's thread: at once,
    // before this returns, when the answer came within the patience (a volume busy with an earlier
    // request for longer than that is not waited for); else when it comes. slow()
    // runs once if the deadline passes first; the request stays until answered or dropped.
    // Returns the request's ticket, 0 when it was answered at once.
    template <typename Result>
    Ticket request(const QString& volume, std::function<Result()> work,
                   std::function<void(Result)> done, std::function<void()> slow = {},
                   Waiting waiting = Waiting::Patiently)
    {
        auto result = std::make_shared<std::optional<Result>>();
        return submit(
            volume, [work = std::move(work), result] { *result = work(); },
            [done = std::move(done), result] { done(std::move(**result)); }, std::move(slow),
            waiting);
    }

    // The answer if it comes within the patience; nothing, and the request dropped, if not.
    template <typename Result>
    std::optional<Result> quickly(const QString& volume, std::function<Result()> work)
    {
        std::optional<Result> answer;
        drop(request<Result>(volume, std::move(work),
                             [&answer](Result result) { answer = std::move(result); }));
        return answer;
    }

    // Waits in place for a request's answer until the given moment; true once it is answered,
    // its done() run (or when the request is no longer pending).
    bool settle(Ticket ticket, std::chrono::steady_clock::time_point until);
    // Drops a request: its work is skipped if it has not begun, its answer dropped.
    void drop(Ticket ticket);
    // Whether a request has not been answered or dropped yet.
    bool pending() const;
    bool pending(Ticket ticket) const;

signals:
    // A request was answered later than at once, or dropped.
    void answered();

private:
    struct Job;
    struct Volume;
    struct Mailbox;

    Ticket submit(const QString& volume, std::function<void()> work, std::function<void()> done,
                  std::function<void()> slow, Waiting waiting);
    void deliver(const std::shared_ptr<Job>& job);

    std::shared_ptr<Mailbox> mailbox_;
    std::map<Ticket, std::shared_ptr<Job>> jobs_; // not answered or dropped yet
    Ticket next_ = 1;
};

} // namespace window
