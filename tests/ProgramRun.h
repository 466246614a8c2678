// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

// A program the tests start, waited for to its end.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace testing {

// What a run of a program said, and its exit status: -1 when it did not end by itself within
// a minute.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

inline Run waitForRun(QProcess& process)
{
    Run done;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        // Said in the log, so that a run that crashed shows how.
        qWarning("%s did not end by itself: %s, exit code 0x%x, standard error: %s",
                 qPrintable(process.program()), qPrintable(process.errorString()),
                 unsigned(process.exitCode()), process.readAllStandardError().constData());
        return done;
    }
    done.status = process.exitCode();
    done.out = QString::fromUtf8(process.readAllStandardOutput());
    done.err = QString::fromUtf8(process.readAllStandardError());
    return done;
}

// A small half contour: « Varnel : 1 x 2 », whose whole contour is « Varnel entier 1 x 4.dat ».
inline const QByteArray kSmallHalfContour =
    "Varnel : 1 x 2 - petit\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n";

// The half contour of a batch's file n: « Varnel : n x 90 », whose whole contour is
// « Varnel entier n x 180.dat ».
inline QByteArray numberedHalfContour(int n)
{
    return QStringLiteral(
               "Varnel : %1 x 90 - profil\r\n1 0\r\n0.5 -0.1\r\n0 0\r\n0.5 0.1\r\n1 0\r\n")
        .arg(n)
        .toUtf8();
}

} // namespace testing
