// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Construction.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace contour {

// Finds the origin of the half contour, checks that a whole contour can be made from it, and
// builds that contour by five runs over the input points into X_Out, Y_Out and Nb_Out.
// usableOrigin must come before buildWholeContour: by refusing a missing origin, fewer than four
// points or a size above kCapaciteOut, it keeps the runs within the points read and within the
// output's capacity. findOrigin scans every point, so the last (0, 0) found wins.
qint16 findOrigin(const WorkingState& state)
{
    qint16 Idx_Origine = 0;
    for (qint16 i = 1; i <= state.Nb_In; ++i) {
        if (state.X_In[i] == 0 && state.Y_In[i] == 0)
            Idx_Origine = i;
    }
    return Idx_Origine;
}

int wholeContourSize(int nbIn, int idxOrigine)
{
    // The five run lengths added up; for instance nbIn 10 and origin 7 give 3 + 0 + 4 + 2 × 3 =
    // 13, the count buildWholeContour then reaches.
    return std::max(0, idxOrigine - 4) + std::max(0, idxOrigine - 9) + 4 + 2 * (nbIn - idxOrigine);
}

Outcome<qint16> usableOrigin(const WorkingState& state)
{
    // The message's first line is the one users know; the second says which cause it was.
    const auto refuse = [](const QString& cause) {
        return critical(QString::fromUtf16(kMessageEchec) + u'\n' + cause,
                        QString::fromUtf16(kTitreAlerte));
    };
    const qint16 origin = findOrigin(state);
    if (origin == 0)
        return refuse(u"Aucun point n'est à l'origine (0, 0)."_s);
    if (state.Nb_In < 4)
        return refuse(state.Nb_In == 1
                          ? u"Le demi-varnel n'a qu'un point ; il en faut au moins 4."_s
                          : QStringLiteral("Le demi-varnel n'a que %1 points ; il en faut au "
                                           "moins 4.")
                                .arg(state.Nb_In));
    if (const int size = wholeContourSize(state.Nb_In, origin); size > kCapaciteOut)
        return refuse(
            QStringLiteral("Le varnel entier aurait %1 points, plus que les %2 qu'il peut avoir.")
                .arg(size)
                .arg(kCapaciteOut));
    return origin;
}

void buildWholeContour(WorkingState& state, qint16 Idx_Origine)
{
    qint16 j = 0;
    const auto keep = [&](qint16 k) {
        ++j;
        state.X_Out[j] = state.X_In[k];
        state.Y_Out[j] = static_cast<float>(state.Y_In[k]);
    };
    const auto mirror = [&](qint16 k) {
        ++j;
        state.X_Out[j] = state.X_In[k];
        state.Y_Out[j] = static_cast<float>(-state.Y_In[k]);
    };

    // Runs: keep 1..origin−4, mirror origin−5 down to 5, keep 4 down to 1, mirror Nb_In−1 down to
    // the origin, keep origin+1..Nb_In; a run whose bounds cross writes nothing, as the second
    // does for any origin below 10.
    for (qint16 k = 1; k <= qint16(Idx_Origine - 4); ++k)
        keep(k);
    for (qint16 k = qint16(Idx_Origine - 5); k >= 5; --k)
        mirror(k);
    for (qint16 k = 4; k >= 1; --k)
        keep(k);
    for (qint16 k = qint16(state.Nb_In - 1); k >= Idx_Origine; --k)
        mirror(k);
    for (qint16 k = qint16(Idx_Origine + 1); k <= state.Nb_In; ++k)
        keep(k);

    state.Nb_Out = j;
}

} // namespace contour
