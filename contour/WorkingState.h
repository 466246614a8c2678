#pragma once

#include <QString>

#include <array>

namespace contour {

inline constexpr qint16 kCapaciteIn = 1000;
inline constexpr qint16 kCapaciteOut = 2000;

// Built into the window caption and into every whole-contour title.
inline constexpr char16_t kVersion[] = u"v1.0.2";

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

} // namespace contour
