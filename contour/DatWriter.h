// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "contour/Message.h"
#include "contour/WorkingState.h"

#include <QByteArray>
#include <QString>

class QLocale;

namespace contour {

// The whole-contour file: the title line, then Nb_Out lines "X Y" with five decimals and a point
// as separator, every line ending in CR LF.
QByteArray wholeContourBytes(const WorkingState& state, const QLocale& locale);

// Sets Fichier_Out from the folder and the name (joinedPath), writes the file so that it stays
// the file it was (see writeKeepingIdentity) and returns the message to show: the confirmation,
// or a critical message naming the file and the reason it was not written.
Message saveWholeContour(WorkingState& state, const QString& folderPath, const QString& fileName,
                         const QLocale& locale);

} // namespace contour
