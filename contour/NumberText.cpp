// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

namespace contour {

namespace {

// A positive finite value as significant digits d0 d1 d2 ..., meaning d0.d1d2... × 10^exponent,
// rounded to the given number of significant digits (17 at most), trailing zeros removed.
struct Decimal
{
    char digits[17];
    int count = 0;
    int exponent = 0;
};

template <typename T> Decimal toDecimal(T magnitude, int significant)
{
    char text[40];
    const char* end = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::scientific, significant - 1)
                          .ptr;
    Decimal decimal;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            decimal.digits[decimal.count++] = *p;
    }
    std::from_chars(p + 1 + (p[1] == '+'), end, decimal.exponent);
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    return decimal;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral(" nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral(" inf");
}

// The largest double needs 309 integer digits.
constexpr qsizetype kFixedCapacity = 330;

// The number of decimal digits of a positive integer.
int digitCount(qint64 n)
{
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// A float's decimal form of seven significant digits, in hundred-thousandths, from the float
// alone. Scaled to seven integer digits by 10^k, k at most 11, the product is exact (a float's 24
// bits and 5^k's 26 fit in a double's 53): rounded once, it is the decimal form's digits, which
// are then rounded to five decimals half away from zero. An exact tie of the seventh digit, and
// the smallest values, are left to the decimal digits.
std::optional<qint64> sevenDigitHundredThousandths(float value)
{
    static constexpr double kPowers[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1,   1e1,  1e2, 1e3,
                                         1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10, 1e11};
    const double magnitude = std::fabs(double(value));
    if (!(magnitude >= 1e-5 && magnitude < 1e6))
        return std::nullopt;
    int exponent = 5; // 10^exponent <= magnitude
    while (magnitude < kPowers[exponent + 5])
        --exponent;
    const double scaled = magnitude * kPowers[6 - exponent + 5];
    if (!(scaled >= 1e6 && scaled < 1e7))
        return std::nullopt;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    if (fraction == 0.5)
        return std::nullopt;
    qint64 digits = qint64(floor) + (fraction > 0.5 ? 1 : 0);
    if (digits == 10000000) {
        digits = 1000000;
        ++exponent;
    }
    if (exponent >= 1)
        return digits * qint64(kPowers[exponent - 1 + 5]);
    const qint64 divisor = qint64(kPowers[1 - exponent + 5]);
    return digits / divisor + (2 * (digits % divisor) >= divisor ? 1 : 0);
}

// The value in hundred-thousandths, rounded as its shortest decimal form would be, when that can be
// told from the binary value alone; beyond a million, and in the thinnest of margins, the decimal
// digits decide. Far from a half step, the decimal form (within half a unit of its 15th or 7th
// digit) and the product fall on the same side of it. Near one, the decimal form is the half
// step itself when the value lies within half a unit of its last significant digit of it:
// (w + 0.5) / 1e5 has the digits of 10w + 5, D of them, and half a unit of the S-th is
// 0.5 × 10^(D - S - 1) once scaled by 1e5. The product and that half unit are each within a few
// parts in 10^16 of their exact values.
template <typename T> std::optional<qint64> quickHundredThousandths(T value, int significant)
{
    // From 1 on, the doubt of the way below grows past half a unit: the float's exact scaling
    // decides instead.
    if constexpr (std::is_same_v<T, float>) {
        if (significant == 7 && !(std::fabs(value) < 1.0f))
            return sevenDigitHundredThousandths(value);
    }
    const double magnitude = std::fabs(double(value));
    if (!(magnitude < 1e6))
        return std::nullopt;
    const double scaled = magnitude * 1e5;
    const double whole = double(qint64(scaled)); // below 1e11: truncation is the floor
    const double tail = scaled - whole;
    const double doubt = significant >= 15 ? 1e-3 : scaled * 6e-7 + 1e-6;
    if (std::fabs(tail - 0.5) > doubt)
        return qint64(whole) + (tail > 0.5 ? 1 : 0);
    static constexpr double kTenths[] = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,
                                         1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13,
                                         1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
    const int digits = digitCount(qint64(whole) * 10 + 5);
    const int below = significant + 1 - digits;
    if (digits > significant || below >= int(std::size(kTenths)))
        return std::nullopt; // the half step has more digits than the decimal form
    const double halfUnit = 0.5 * kTenths[below];
    const double offset = std::fabs(tail - 0.5);
    const double margin = (scaled + halfUnit) * 1e-15;
    if (offset < halfUnit - margin)
        return qint64(whole) + 1; // the half step itself: away from zero
    if (offset > halfUnit + margin)
        return qint64(whole) + (tail > 0.5 ? 1 : 0);
    return std::nullopt;
}

// Writes the "#0.00000" text of a finite value into out, which holds kFixedCapacity characters,
// and returns its length.
template <typename Char, typename T>
qsizetype fixed5(T value, int significant, Char point, Char* out)
{
    if (const auto units = quickHundredThousandths(value, significant)) {
        // The usual case, straight from the integer: its digits, the point, five decimals, two
        // at a time.
        static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                         "25262728293031323334353637383940414243444546474849"
                                         "50515253545556575859606162636465666768697071727374"
                                         "75767778798081828384858687888990919293949596979899";
        qsizetype length = 0;
        if (value < 0 && *units != 0)
            out[length++] = Char('-');
        const qint64 whole = *units / 100000;
        if (whole < 10) {
            out[length++] = Char('0' + whole);
        } else {
            char integer[24];
            const char* end = std::to_chars(integer, integer + sizeof integer, whole).ptr;
            for (const char* digit = integer; digit < end; ++digit)
                out[length++] = Char(*digit);
        }
        out[length++] = point;
        const int decimals = int(*units % 100000);
        const int first = decimals / 1000, second = decimals / 10 % 100;
        out[length] = Char(kPairs[2 * first]);
        out[length + 1] = Char(kPairs[2 * first + 1]);
        out[length + 2] = Char(kPairs[2 * second]);
        out[length + 3] = Char(kPairs[2 * second + 1]);
        out[length + 4] = Char('0' + decimals % 10);
        return length + 5;
    }
    // The value in hundred-thousandths, as decimal digits.
    char kept[kFixedCapacity];
    int keptCount = 1;
    kept[0] = '0';
    if (value != 0) {
        // Digits down to 10^-5, the first dropped one deciding the rounding, half away from zero.
        const Decimal decimal = toDecimal(std::fabs(value), significant);
        const int wanted = decimal.exponent + 1 + 5;
        if (wanted > 0) {
            keptCount = wanted;
            for (int i = 0; i < wanted; ++i)
                kept[i] = i < decimal.count ? decimal.digits[i] : '0';
        }
        if (wanted >= 0 && wanted < decimal.count && decimal.digits[wanted] >= '5') {
            int i = keptCount - 1;
            for (; i >= 0 && kept[i] == '9'; --i)
                kept[i] = '0';
            if (i >= 0) {
                ++kept[i];
            } else {
                std::memmove(kept + 1, kept, std::size_t(keptCount++));
                kept[0] = '1';
            }
        }
    }
    qsizetype length = 0;
    bool zero = true;
    for (int i = 0; i < keptCount; ++i)
        zero = zero && kept[i] == '0';
    if (value < 0 && !zero)
        out[length++] = Char('-');
    // At least one integer digit and exactly five decimals.
    const int integerDigits = std::max(keptCount - 5, 1);
    for (int i = 0; i < integerDigits; ++i) {
        const int k = keptCount - 5 - integerDigits + i;
        out[length++] = Char(k >= 0 ? kept[k] : '0');
    }
    out[length++] = point;
    for (int i = 5; i > 0; --i) {
        const int k = keptCount - i;
        out[length++] = Char(k >= 0 ? kept[k] : '0');
    }
    return length;
}

// The locale's decimal separator, when it is one character: remp_virg_point must find it.
char16_t decimalPointOf(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? point.front().unicode() : u',';
}

// The rule of remp_virg_point, in place: "." as the sixth character from the end.
template <typename Char> void replaceSeparator(Char* text, qsizetype length)
{
    if (length >= 7)
        text[length - 6] = Char('.');
}

template <typename T> QString fiveDecimalsOf(T value, int significant, const QLocale& locale)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char16_t text[kFixedCapacity];
    const qsizetype length = fixed5(value, significant, decimalPointOf(locale), text);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

// Straight from its digits when they make an integer a double holds exactly and the power of ten
// is exact too, since one division or multiplication of two exact doubles is then rounded once, to
// the nearest (Clinger's fast path); by from_chars otherwise.
const char* readDecimal(const char* p, const char* const lineEnd, double& value)
{
    const char* const start = p;
    const auto closes = [lineEnd](const char* at) {
        return at == lineEnd || *at == ' ' || *at == '\t' || *at == ',';
    };
    const bool negative = p < lineEnd && *p == '-';
    if (p < lineEnd && (*p == '+' || *p == '-'))
        ++p;
    const char* const digitsStart = p;
    // The digits, whole part then fraction, each run read in one tight loop.
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    // Up to 19 digits make an integer a 64-bit one holds, leading zeros and all: the digits are
    // taken as they are passed, and counted.
    quint64 mantissa = 0;
    qsizetype digits = 0;
    const auto take = [&](const char* q) {
        for (; q < lineEnd && isDigit(*q); ++q, ++digits) {
            if (digits < 19)
                mantissa = mantissa * 10 + quint64(*q - '0');
        }
        return q;
    };
    p = take(p);
    int scale = 0; // the power of ten the mantissa is to be taken to
    if (p < lineEnd && *p == '.') {
        const qsizetype whole = digits;
        p = take(p + 1);
        scale = -int(digits - whole);
    }
    if (digits == 0)
        return nullptr;
    if (p < lineEnd && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool below = p < lineEnd && *p == '-';
        if (p < lineEnd && (*p == '+' || *p == '-'))
            ++p;
        const char* const expStart = p;
        int exponent = 0;
        while (p < lineEnd && *p >= '0' && *p <= '9') {
            exponent = std::min(exponent * 10 + (*p - '0'), 100000);
            ++p;
        }
        if (p == expStart)
            return nullptr;
        scale += below ? -exponent : exponent;
    }
    if (!closes(p))
        return nullptr;
    // A double holds the mantissa exactly up to 2^53, and the powers of ten up to 10^22.
    if (digits <= 19 && mantissa <= (quint64(1) << 53) && scale >= -22 && scale <= 22) {
        const double whole = double(mantissa);
        value = scale < 0 ? whole / kExactPowers[-scale] : whole * kExactPowers[scale];
        if (negative)
            value = -value;
        return p;
    }
    // from_chars takes no leading plus sign.
    const char* from = (*start == '+') ? digitsStart : start;
    const auto result = std::from_chars(from, p, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == p ? p : nullptr;
}

QString NumText(float value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const QChar sign = value < 0 ? u'-' : u' ';
    if (value == 0)
        return QStringLiteral(" 0");
    const Decimal decimal = toDecimal(std::fabs(value), 7);
    const int n = decimal.count;
    const int e = decimal.exponent;
    const std::string d(decimal.digits, std::size_t(n));
    std::string body;
    if (e >= 0 && e + 1 <= 7) {
        body = d.substr(0, std::size_t(std::min(n, e + 1)));
        body.resize(std::size_t(e + 1), '0');
        if (n > e + 1)
            body += '.' + d.substr(std::size_t(e + 1));
    } else if (e < 0 && (-e - 1) + n <= 7) {
        body = '.' + std::string(std::size_t(-e - 1), '0') + d;
    } else {
        body = d.substr(0, 1);
        if (n > 1)
            body += '.' + d.substr(1);
        const int magnitude = std::abs(e);
        body += e < 0 ? "E-" : "E+";
        if (magnitude < 10)
            body += '0';
        body += std::to_string(magnitude);
    }
    return sign + QString::fromLatin1(body.data(), qsizetype(body.size()));
}

QString fiveDecimals(double value, const QLocale& locale)
{
    return fiveDecimalsOf(value, 15, locale);
}

QString fiveDecimals(float value, const QLocale& locale)
{
    return fiveDecimalsOf(value, 7, locale);
}

QString remp_virg_point(const QString& s)
{
    QString text = s;
    replaceSeparator(reinterpret_cast<char16_t*>(text.data()), text.size());
    return text;
}

// The file is bytes: a separator outside ASCII is stood in for by a comma, which is where
// remp_virg_point puts the point anyway.
PointLineWriter::PointLineWriter(const QLocale& locale)
{
    const char16_t point = decimalPointOf(locale);
    point_ = point < 0x80 ? char(point) : ',';
}

char* PointLineWriter::write(char* text, double x, float y) const
{
    static_assert(kLineRoom >= 2 * kFixedCapacity + 3);
    qsizetype length = 0;
    const auto number = [&](auto value, int significant) {
        const qsizetype start = length;
        if (std::isfinite(value)) {
            length += fixed5(value, significant, point_, text + start);
        } else {
            const QByteArray special = nonFinite(value).toLatin1();
            std::copy(special.begin(), special.end(), text + start);
            length += special.size();
        }
        replaceSeparator(text + start, length - start);
    };
    number(x, 15);
    text[length++] = ' ';
    number(y, 7);
    text[length++] = '\r';
    text[length++] = '\n';
    return text + length;
}

} // namespace contour
