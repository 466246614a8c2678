// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArray>
#include <QString>

class QLocale;

namespace contour {

// A decimal number with "." as separator, as a DAT file holds it where it stands in a line, up to
// the blank, the comma or the end that closes it: where it ends, or nothing when what stands there
// is not one (optional sign, digits with an optional fraction or a fraction alone, an optional
// exponent; "inf" and "nan" are not). Read as from_chars reads it, the nearest double.
const char* readDecimal(const char* from, const char* lineEnd, double& value);

// A single-precision value as the titles and messages show it: a blank in place of the sign of a
// value that is not negative, at most 7 significant digits, no zero before the point ('.5'), and
// exponent form ('1.234568E+07') where 7 plain digits cannot show the value.
QString NumText(float value);

// The "#0.00000" pattern in the given locale: at least one integer digit, the locale's decimal
// separator, five decimals. A half step is judged on the value's shortest decimal form (15
// significant digits for a double, 7 for a float) and rounded away from zero; a value that
// rounds to zero carries no minus sign.
QString fiveDecimals(double value, const QLocale& locale);
QString fiveDecimals(float value, const QLocale& locale);

// Writes the point lines of the whole-contour file, "X Y" and CR LF, each number made with the
// "#0.00000" pattern in the locale and passed through remp_virg_point, asking the locale once and
// building no text per number.
class PointLineWriter
{
public:
    // Room enough for any line, the largest double twice included.
    static constexpr qsizetype kLineRoom = 700;

    explicit PointLineWriter(const QLocale& locale);
    // Writes one line at text, which has kLineRoom bytes of room, and returns where it ends.
    char* write(char* text, double x, float y) const;

private:
    char point_;
};

// Puts "." in place of the decimal separator of a five-decimal number text, the sixth character
// from the end. Texts shorter than seven characters cannot hold such a number and come back as
// they are.
QString remp_virg_point(const QString& s);

} // namespace contour
