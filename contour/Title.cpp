// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Title.h"

#include "contour/Construction.h"
#include "contour/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace contour {

// Returns the 1-based position of the first match, or 0 when there is none. Finding " : " in
// "Varnel : 3" gives 7, as the blank at index 6 starts it. A search text as long as chaine or
// longer, or an empty chaine, gives 0. An empty search text gives 1.
qint16 WhereIs(const QString& chaine, const QString& recherche)
{
    const qsizetype Lc = chaine.size();
    const qsizetype Lr = recherche.size();
    // Positions are 16-bit: a longer chaine cannot be searched.
    if (Lc == 0 || Lr >= Lc || Lc > std::numeric_limits<qint16>::max())
        return 0;
    for (qsizetype p = 1; p <= Lc - Lr + 1; ++p) {
        if (QStringView(chaine).sliced(p - 1, Lr) == recherche)
            return static_cast<qint16>(p);
    }
    return 0;
}

namespace {

// Wraps the reason into a critical message that also tells the expected comment form, under the
// alert title.
Message unreadable(const QString& reason)
{
    return critical(QStringLiteral("Le commentaire du fichier ne peut pas être lu : %1\n\n"
                                   "Il doit avoir la forme « Varnel : A x B - … », "
                                   "où A et B sont des nombres.")
                        .arg(reason),
                    QString::fromUtf16(kTitreAlerte));
}

// TooLarge is kept apart from NotANumber so that the message can say which one applies.
enum class Reading
{
    Number,
    NotANumber,
    TooLarge
};

// Plain digits, at most nine of them: a number every locale that takes ASCII digits reads alike.
bool plainDigits(QStringView text)
{
    // Nine digits stay at most 999999999, so the sum in toSingle cannot overflow an int.
    return !text.isEmpty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Plain digits are summed directly, then rounded to float: "123456789" gives 123456792. Other text
// goes through the locale, then through the C locale when the locale's separator is not ".", so
// "2.5" still reads in a French locale. Infinities and NaN are refused, and a finite value beyond
// the float range, such as "1e39", gives TooLarge.
Reading toSingle(const QString& text, const QLocale& locale, bool digitsAsThemselves, float& value)
{
    if (digitsAsThemselves && plainDigits(text)) {
        int number = 0;
        for (const QChar c : text)
            number = number * 10 + (c.unicode() - u'0');
        value = static_cast<float>(number);
        return Reading::Number;
    }
    bool ok = false;
    double number = locale.toDouble(text, &ok);
    if (!ok && locale.decimalPoint() != u"."_s)
        number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return Reading::NotANumber;
    if (std::fabs(number) > std::numeric_limits<float>::max())
        return Reading::TooLarge;
    value = static_cast<float>(number);
    return Reading::Number;
}

} // namespace

DimensionsReader::DimensionsReader(const QLocale& locale)
    : locale_(locale),
      // Read as themselves by the locale, or, where it does not, by the C locale it falls back on
      // when its separator is not a point.
      digitsAsThemselves_(locale.zeroDigit() == u"0"_s || locale.decimalPoint() != u"."_s)
{
}

Outcome<Dimensions> readDimensions(const QString& commentaire, const QLocale& locale)
{
    return DimensionsReader(locale).read(commentaire);
}

// Comments longer than qint16 can hold are refused first, since WhereIs positions are 16-bit. For
// "Varnel : 3 x 4 - z", P1 = 7, P2 = 11 and P3 = 15. pieceA is then mid(8, 2) = " 3" and pieceB is
// mid(12, 2) = " 4", both trimmed.
Outcome<Dimensions> DimensionsReader::read(const QString& commentaire) const
{
    const QLocale& locale = locale_;
    if (commentaire.size() > std::numeric_limits<qint16>::max())
        return unreadable(QStringLiteral("il est trop long."));
    const qint16 P1 = WhereIs(commentaire, QStringLiteral(" : "));
    const qint16 P2 = WhereIs(commentaire, QStringLiteral(" x "));
    const qint16 P3 = WhereIs(commentaire, QStringLiteral(" - "));
    if (P1 == 0 || P2 == 0 || P3 == 0)
        return unreadable(QStringLiteral("il y manque « %1 ».")
                              .arg(P1 == 0   ? u":"_s
                                   : P2 == 0 ? u"x"_s
                                             : u"-"_s));
    // A negative length means the three separators are not in the order ":", "x", "-".
    if (P2 - P1 - 2 < 0 || P3 - P2 - 2 < 0)
        return unreadable(QStringLiteral("« : », « x » et « - » n'y sont pas dans cet ordre."));

    // Blanks around the numbers do not count.
    const QString pieceA = commentaire.mid(P1 + 1, P2 - P1 - 2).trimmed();
    const QString pieceB = commentaire.mid(P2 + 1, P3 - P2 - 2).trimmed();
    const auto why = [](Reading reading, const QString& piece, const QString& where) {
        if (piece.isEmpty())
            return QStringLiteral("aucun nombre entre %1.").arg(where);
        if (reading == Reading::TooLarge)
            return QStringLiteral("« %1 » est trop grand.").arg(piece);
        return QStringLiteral("« %1 » n'est pas un nombre.").arg(piece);
    };
    Dimensions dimensions;
    float B = 0;
    if (const auto reading = toSingle(pieceA, locale, digitsAsThemselves_, dimensions.A);
        reading != Reading::Number)
        return unreadable(why(reading, pieceA, QStringLiteral("« : » et « x »")));
    if (const auto reading = toSingle(pieceB, locale, digitsAsThemselves_, B);
        reading != Reading::Number)
        return unreadable(why(reading, pieceB, QStringLiteral("« x » et « - »")));
    // B can fit in a float while its double does not: 3e38 doubles past the float maximum to
    // infinity.
    dimensions.B2 = 2.0f * B;
    if (!std::isfinite(dimensions.B2))
        return unreadable(QStringLiteral("le double de « %1 » est trop grand.").arg(pieceB));
    return dimensions;
}

namespace {

// The two dimensions as the title and the name show them, each made once.
struct Shown
{
    QString A;
    QString B2;
    explicit Shown(const Dimensions& dimensions)
        : A(NumText(dimensions.A)), B2(NumText(dimensions.B2))
    {
    }
};

// For values that are not negative, NumText starts with a blank, so "Varnel :" + " 3" completes
// the " : " and " x " that read() looks for.
QString titleOf(const Shown& shown)
{
    return u"Varnel :"_s + shown.A + u" x"_s + shown.B2 + u" - Entier - Mevrandot "_s +
           QString::fromUtf16(kVersion);
}

QString nameOf(const Shown& shown)
{
    return u"Varnel entier"_s + shown.A + u" x"_s + shown.B2 + u".dat"_s;
}

} // namespace

QString wholeContourTitle(const Dimensions& dimensions)
{
    return titleOf(Shown(dimensions));
}

QString proposedFileName(const Dimensions& dimensions)
{
    return nameOf(Shown(dimensions));
}

// Makes the shown texts once for both results: the title goes into state, and the proposed name is
// returned.
QString rewriteTitle(WorkingState& state, const Dimensions& dimensions)
{
    const Shown shown(dimensions);
    state.Commentaire_Out = titleOf(shown);
    return nameOf(shown);
}

} // namespace contour
