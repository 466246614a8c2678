// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// What the window tests share: a message recorder, the window shown, and the state table in one
// line.

#include "TestFiles.h"
#include "window/Controls.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/Varnel_Entier.h"
#include "window/VolumeWorkers.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace testing {

using namespace window;
using contour::Message;
using contour::MessageStyle;

// The window's controls, found as a user finds them: by their names.
inline WindowControls ui(const QWidget& window)
{
    return WindowControls::of(&window);
}

// The window tests run on healthy disks: the window may wait in place for them as long as the
// deadline, so that no test depends on the disk's speed. The tests of disks that do not answer
// give the window its own patience back.
inline const bool kPatientWindow = [] {
    VolumeWorkers::setPatience(VolumeWorkers::kDeadline);
    return true;
}();

class Recorder : public MessageSink
{
public:
    void show(const Message& message) override { shown.append(message); }
    bool ask(const Question& question) override
    {
        asked.append(question);
        return answer ? answer(question) : true;
    }
    QList<Message> shown;
    QList<Question> asked;
    std::function<bool(const Question&)> answer; // none: the first answer
};

// A window on the machine's drives, started in a folder and shown, its messages going to a
// recorder emptied first; null if it never shows.
inline std::unique_ptr<Varnel_Entier> showWindow(const QString& start, Recorder& messages)
{
    messages.shown.clear();
    auto window = std::make_unique<Varnel_Entier>(Drives::fromSystem(start), &messages);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // Where the drives are read on a worker (Windows), until both lists show one.
    const bool drivesShown = QTest::qWaitFor(
        [&window] {
            return !ui(*window).Drv_In->currentText().isEmpty() &&
                   !ui(*window).Drv_Out->currentText().isEmpty();
        },
        10000);
    return drivesShown ? std::move(window) : nullptr;
}

inline const QString kPlaceholderText = u"-- Commentaire du fichier à traiter --"_s;

// The settings of the workflow's state table, in one line.
inline QString describe(const Varnel_Entier& w)
{
    const bool open = ui(w).Bt_Sauve->isEnabled();
    const bool consistent =
        ui(w).Drv_Out->isEnabled() == open && ui(w).Dir_Out->isEnabled() == open &&
        ui(w).File_Out->isEnabled() == open && ui(w).Txt_File_Out->isEnabled() == open &&
        (ui(w).Drv_Out->textColour() == TextColour::WindowText) == open &&
        (ui(w).Dir_Out->textColour() == TextColour::WindowText) == open;
    QStringList indicators;
    if (ui(w).Img_Charger->isVisibleTo(&w))
        indicators << u"Charger"_s;
    if (ui(w).Img_Generer->isVisibleTo(&w))
        indicators << u"Generer"_s;
    if (ui(w).Img_Sauver->isVisibleTo(&w))
        indicators << u"Sauver"_s;
    return QStringLiteral("charge %1, process %2, sortie %3, indicateurs [%4], %5")
        .arg(ui(w).Bt_Charge->isEnabled() ? u"on" : u"off",
             ui(w).Bt_Process->isEnabled() ? u"on" : u"off",
             consistent ? (open ? u"ouverte"_s : u"fermée"_s) : u"incohérente"_s,
             indicators.join(u' '),
             ui(w).Lbl_Commentaire_Fichier->text() == kPlaceholderText ? u"placeholder"_s
                                                                       : u"commentaire"_s);
}

// What a list shows, in order.
inline QStringList entries(const QAbstractItemView* list)
{
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown << list->model()->index(row, 0).data().toString();
    return shown;
}

inline QModelIndex entryIndex(const QAbstractItemView* list, const QString& text)
{
    const qsizetype row = entries(list).indexOf(text);
    return row < 0 ? QModelIndex() : list->model()->index(int(row), 0);
}

inline QRect itemRect(QAbstractItemView* list, const QString& text)
{
    const QModelIndex found = entryIndex(list, text);
    if (!found.isValid())
        return {};
    list->scrollTo(found);
    return list->visualRect(found);
}

// Clicks an entry of a list as the user would; false when the list does not show it.
inline bool clickEntry(QAbstractItemView* list, const QString& name)
{
    const QRect rect = itemRect(list, name);
    if (!rect.isValid())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// Clicks an entry, then double-clicks it, as a double-click arrives.
inline bool doubleClickEntry(QAbstractItemView* list, const QString& name)
{
    if (!clickEntry(list, name))
        return false;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, itemRect(list, name).center());
    return true;
}

// Waits until the window waits for nothing: its lists show what was asked, its load or save is
// told. False if that never happens.
inline bool settle(const Varnel_Entier& window, int milliseconds = 60000)
{
    return QTest::qWaitFor([&window] { return !window.waiting(); }, milliseconds);
}

// A folder list moved to a folder, as when the user opens an entry leading there; true once it
// shows that folder.
inline bool openFolder(const Varnel_Entier& window, FolderList* list, const QString& folder)
{
    emit list->openRequested(folder);
    return settle(window) && list->path() == QDir::cleanPath(folder);
}

// Presses a button with the mouse; false when it is disabled.
inline bool press(QPushButton* button)
{
    if (!button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// How late the window's thread answers: a timer that should run every 10 ms notes by how much it
// runs late, as a desktop's ping would find the window unanswering. A thread of its own that only
// sleeps 10 ms at a time notes when the machine stalls every thread at once (the hypervisor, the
// kernel, another program): that part of a stall is the machine's, not the window's.
class StallWatch : public QObject
{
    using Clock = std::chrono::steady_clock;
    using Span = std::pair<Clock::time_point, Clock::time_point>;
    static constexpr std::chrono::milliseconds kTick{10};

public:
    StallWatch()
    {
        timer_.setInterval(kTick);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { note(stalls_, last_); });
        timer_.start();
    }

    // The longest the window's thread went without answering since the watch began, less the
    // part of that time when the machine stalled every thread: in milliseconds.
    qint64 worst()
    {
        QCoreApplication::processEvents(); // a stall that has just ended counts
        std::vector<Span> stalls = stalls_;
        stalls.emplace_back(last_ + kTick, Clock::now()); // one that goes on
        const std::vector<Span> machine = machineStalls();
        qint64 worst = 0;
        for (const auto& [from, to] : stalls) {
            auto own = to - from;
            for (const auto& [machineFrom, machineTo] : machine)
                own -= std::max(Clock::duration::zero(),
                                std::min(to, machineTo) - std::max(from, machineFrom));
            worst = std::max(worst, milliseconds(own));
        }
        return worst;
    }
    // The longest the machine stalled every thread since the watch began, in milliseconds.
    qint64 machine()
    {
        qint64 worst = 0;
        for (const auto& [from, to] : machineStalls())
            worst = std::max(worst, milliseconds(to - from));
        return worst;
    }
    // What a failed bar says.
    QString said(qint64 bar)
    {
        return QStringLiteral("%1 ms, bar %2 ms (the machine itself stalled up to %3 ms)")
            .arg(worst())
            .arg(bar)
            .arg(machine());
    }

private:
    static qint64 milliseconds(Clock::duration span)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    }
    // Notes the stall since the last tick, if it is more than a timer's usual lateness, and this
    // tick.
    static void note(std::vector<Span>& stalls, Clock::time_point& last)
    {
        const Clock::time_point now = Clock::now();
        if (now - last > kTick + std::chrono::milliseconds(2))
            stalls.emplace_back(last + kTick, now);
        last = now;
    }
    std::vector<Span> machineStalls()
    {
        std::lock_guard lock(machineGuard_);
        return machineStalls_;
    }

    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    std::vector<Span> stalls_;
    std::mutex machineGuard_;
    std::vector<Span> machineStalls_;
    std::jthread machineWatch_{[this](std::stop_token stop) {
        Clock::time_point last = Clock::now();
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(kTick);
            std::lock_guard lock(machineGuard_);
            note(machineStalls_, last);
        }
    }};
};

// Fails the test unless the window's own longest stall is under the bar.
#define VERIFY_STALL_UNDER(watch, bar)                                                             \
    QVERIFY2((watch).worst() < (bar), qPrintable((watch).said(bar)))

// The longest the window's thread goes without answering while it does nothing else, over a
// second of this run: what a busy machine costs it (another build beside the tests), beyond the
// moments when it stalls every thread, which StallWatch takes out as they come. The bars on the
// window's stalls allow that much more, so that they fail for the window, never for the machine.
inline qint64 machineStall(int milliseconds = 1000)
{
    StallWatch idle;
    QTest::qWait(milliseconds);
    return std::max(idle.worst(), idle.machine());
}

} // namespace testing
