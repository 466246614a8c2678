// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"
#include "window/FileJobs.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace window {

class Column;
class Drives;

// Files handed to the window from outside it: one dropped on it, and one the program is opened
// on (« Ouvrir avec », a file dropped on its icon). Either is chosen as the user would choose it:
// its drive, then its folder, then the file selected in the input list, its change and selection
// handlers running; one that cannot be is told why.
class HandOver : public QObject
{
    Q_OBJECT

public:
    // What it needs of the window, which it watches for drags and drops.
    struct Window
    {
        QWidget* widget;
        Column* column; // the input side
        const Drives* drives;
        FileJobs* jobs;
        std::function<bool()> busy; // a load or a save under way
        // Runs now, or once the load or save under way ends.
        std::function<void(std::function<void()>)> whenNotBusy;
        std::function<void(const contour::Message&)> tell;
        std::function<void(const QString& folder, const QString& reason)> cannotOpen;
        std::function<void()> load; // the file selected loaded, as a double-click does
    };

    explicit HandOver(Window window, QObject* parent = nullptr);

    // The file the program was opened on: selected, then loaded.
    void openFile(const QString& path);
    // Whether a look at a file handed over waits for its answer.
    bool waiting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects a file in the input lists as the user would, then chosen(true); chosen(false),
    // having said why under the given title (« … ne peut pas être <cannot> : <reason>. »), when
    // it cannot. False when that is known at once.
    bool select(const QString& path, const QString& title, const QString& cannot,
                std::function<void(bool)> chosen = {});
    void looked(const FileJobs::Look& look);
    void tell(const contour::Message& message);

    Window window_;
    bool draggedFile_ = false; // what is dragged is a regular file, as far as is known
    QList<contour::Message>* held_ = nullptr; // what a drop says, shown once it has ended
    // The file asked about, and what to do with the answer.
    struct Asked
    {
        QString title;
        QString cannot;
        std::function<void(bool)> chosen;
        bool refused = false;
    } asked_;
};

} // namespace window
