// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Version.h"

#include <QDir>
#include <QString>

#include <array>

namespace contour {

inline constexpr qint16 kCapaciteIn = 1000;
inline constexpr qint16 kCapaciteOut = 2000;

// Everything the window works on. The arrays are 1-based (index 0 is never used), fixed for the
// life of the window and never cleared: a command overwrites entries 1 to its count only.
struct WorkingState
{
    QString Fichier_In;
    QString Commentaire_In;
    std::array<double, kCapaciteIn + 1> X_In{};
    std::array<double, kCapaciteIn + 1> Y_In{};
    qint16 Nb_In = 0;
    std::array<double, kCapaciteOut + 1> X_Out{}; // exactly the X_In values they copy
    std::array<float, kCapaciteOut + 1> Y_Out{};
    qint16 Nb_Out = 0;
    QString Commentaire_Out;
    QString Fichier_Out;
};

// How Fichier_In and Fichier_Out are made: the folder in the system's notation, its separator,
// the name, joined without looking at the folder's end (at a drive's root the separator doubles,
// and the system reads the two as one).
inline QString joinedPath(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(folder) + QDir::separator() + name;
}

} // namespace contour
