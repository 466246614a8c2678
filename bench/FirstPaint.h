// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The process's own peak resident memory, VmHWM in kB, written where the bench asks for it: the
// peak that wait4() reports would include the bench's own, inherited across exec.
inline void reportPeakMemory()
{
    const char* path = std::getenv("VARNEL_BENCH_PEAK");
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!path || !status)
        return;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%ld\n", peak);
        std::fclose(out);
    }
}

// Ends the process as soon as the watched window has been painted once, so that what is timed
// runs from the process start to the window shown and painted, without the teardown.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                reportPeakMemory();
                ::_exit(0);
            });
        return false;
    }
};
