// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>

namespace contour {

// The two message-box styles the program uses: a critical stop with OK, or a plain OK box.
enum class MessageStyle : int
{
    Plain = 0,
    Critical = 16
};

// What the core asks the window to tell the user; the window turns it into a modal box.
struct Message
{
    QString text;
    QString title;
    MessageStyle style = MessageStyle::Critical;

    friend bool operator==(const Message&, const Message&) = default;
};

inline Message critical(QString text, QString title)
{
    return {std::move(text), std::move(title), MessageStyle::Critical};
}

} // namespace contour
