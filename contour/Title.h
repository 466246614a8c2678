// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Outcome.h"
#include "contour/WorkingState.h"

#include <QLocale>
#include <QString>

namespace contour {

// 1-based position of the first occurrence of recherche in chaine, or 0. A recherche as long as
// chaine, or longer, is never found.
qint16 WhereIs(const QString& chaine, const QString& recherche);

// The two dimensions of a 'Varnel : A x B - …' comment: A as written, B doubled.
struct Dimensions
{
    float A = 0;
    float B2 = 0;
};

// Reads A and B out of the comment with the locale's decimal separator (and with "." when that
// fails under another separator). Refuses, with a message that shows the expected form, a
// comment without the three markers in order, with a piece that is not a number, or whose B
// doubled does not fit in single precision.
Outcome<Dimensions> readDimensions(const QString& commentaire, const QLocale& locale);

// The same, the locale asked once for many comments: plain digits, which every locale that takes
// ASCII digits reads alike, are read without it.
class DimensionsReader
{
public:
    explicit DimensionsReader(const QLocale& locale);
    Outcome<Dimensions> read(const QString& commentaire) const;

private:
    QLocale locale_;
    bool digitsAsThemselves_;
};

// The title line of the whole-contour file.
QString wholeContourTitle(const Dimensions& dimensions);

// The output file name proposed to the user.
QString proposedFileName(const Dimensions& dimensions);

// Writes Commentaire_Out and returns the proposed name.
QString rewriteTitle(WorkingState& state, const Dimensions& dimensions);

} // namespace contour
