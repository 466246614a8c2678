// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Saves a whole contour of four points as the window's « Sauver » does, and prints the message
// the window would show: its style, title and text, a line each. Exit status 0 for the
// confirmation. The fault tests run it with a system call made to fail.
// Usage: fault_save FOLDER NAME

#include "TestFiles.h"

#include "contour/DatWriter.h"

#include <QLocale>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    contour::WorkingState state = testing::fourPoints();
    const contour::Message message = contour::saveWholeContour(
        state, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QLocale::c());
    const QByteArray said =
        (message.style == contour::MessageStyle::Plain ? "plain\n" : "critical\n") +
        message.title.toUtf8() + '\n' + message.text.toUtf8() + '\n';
    std::fwrite(said.constData(), 1, size_t(said.size()), stdout);
    return message.style == contour::MessageStyle::Plain ? 0 : 1;
}
