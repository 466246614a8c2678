// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Outcome.h"
#include "contour/WorkingState.h"

namespace contour {

inline constexpr char16_t kTitreAlerte[] = u"Alerte !";
inline constexpr char16_t kMessageEchec[] = u"Impossible de traiter le fichier !";

// Index of the origin point (0, 0) of the half contour; the last one wins, 0 when there is none.
qint16 findOrigin(const WorkingState& state);

// How many points the five runs give for this count and origin.
int wholeContourSize(int nbIn, int idxOrigine);

// The origin to build from, or the failure message when the half contour cannot be made whole:
// no origin, fewer than four points (the runs would read points of no file), or a result larger
// than the whole contour can hold; a second line of the message names the cause.
Outcome<qint16> usableOrigin(const WorkingState& state);

// Fills X_Out, Y_Out and Nb_Out by the five runs. Idx_Origine must come from usableOrigin().
void buildWholeContour(WorkingState& state, qint16 Idx_Origine);

} // namespace contour
