// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/FileWrite.h"
#include "contour/Message.h"
#include "contour/WorkingState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QLocale;

namespace contour {

// The whole-contour file: the title line, then Nb_Out lines "X Y" with five decimals and a point
// as separator, every line ending in CR LF.
QByteArray wholeContourBytes(const WorkingState& state, const QLocale& locale);

// Sets Fichier_Out from the folder and the name (joinedPath), writes the file so that it stays
// the file it was (see writeKeepingIdentity) and returns the message to show: the confirmation,
// or a critical message naming the file and the reason it was not written or not confirmed.
// whileWaiting is called now and then while the save waits for another program to let go of the
// file; gate, when given, lets the window give up the save before the file changes.
Message saveWholeContour(WorkingState& state, const QString& folderPath, const QString& fileName,
                         const QLocale& locale, const std::function<void()>& whileWaiting = {},
                         SaveGate* gate = nullptr);

// The first half of saveWholeContour: Fichier_Out set, and the message when the names alone show
// that the file cannot be written.
std::optional<Message> prepareSave(WorkingState& state, const QString& folderPath,
                                   const QString& fileName);
// The same where the folder is known to be one, and one look at the name there has told whether
// it is a folder: the names alone are checked, and nothing is asked of the system.
std::optional<Message> prepareSave(WorkingState& state, const QString& folderPath,
                                   const QString& fileName, bool nameIsAFolder);

// The title of the box that says the new contents are in place but not confirmed.
inline constexpr char16_t kUnconfirmedSaveTitle[] = u"Sauvegarde non confirmée";

// The second half: what to tell of the write of that many points into the file.
Message saveMessage(const QString& file, qint16 points, const WriteResult& result);

// Why Windows would not accept a file name (a reserved name such as CON or COM1, a trailing dot
// or space, one of < > : " / \ | ? * or a control character), in French with its full stop;
// nothing when it would. Saves are held to it on every system: the files travel to Windows on
// sticks, disks and shares.
std::optional<QString> windowsNameProblem(const QString& fileName);

} // namespace contour
