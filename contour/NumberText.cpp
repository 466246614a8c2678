#include "contour/NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace contour {

namespace {

// A positive finite value as decimal digits d0 d1 d2 ... meaning d0.d1d2... × 10^exponent,
// rounded to the given number of significant digits, trailing zeros removed.
struct Decimal
{
    std::string digits;
    int exponent = 0;
};

template <typename T> Decimal toDecimal(T magnitude, int significant)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, significant - 1);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    Decimal decimal;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            decimal.digits.push_back(text[i]);
    }
    decimal.exponent = std::stoi(text.substr(e + 1));
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    return decimal;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral(" nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral(" inf");
}

template <typename T> QString fixed5(T value, int significant, const QLocale& locale)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // The separator must be one character for remp_virg_point to find it.
    const QString point =
        locale.decimalPoint().size() == 1 ? locale.decimalPoint() : QStringLiteral(",");
    std::string kept = "0";
    if (value != 0) {
        const Decimal decimal = toDecimal(std::fabs(value), significant);
        // Digits down to 10^-5, then the first dropped digit decides the rounding.
        const int keptCount = decimal.exponent + 1 + 5;
        if (keptCount > 0) {
            kept = decimal.digits.substr(0, std::size_t(keptCount));
            kept.resize(std::size_t(keptCount), '0');
        }
        const std::size_t dropped = keptCount >= 0 ? std::size_t(keptCount) : std::string::npos;
        if (dropped < decimal.digits.size() && decimal.digits[dropped] >= '5') {
            int i = int(kept.size()) - 1;
            for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
                kept[std::size_t(i)] = '0';
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[std::size_t(i)];
        }
    }
    if (kept.size() < 6)
        kept.insert(0, 6 - kept.size(), '0');
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    const std::size_t integerDigits = kept.size() - 5;
    QString text;
    if (value < 0 && !zero)
        text += u'-';
    text += QLatin1StringView(kept.data(), qsizetype(integerDigits));
    text += point;
    text += QLatin1StringView(kept.data() + integerDigits, 5);
    return text;
}

} // namespace

QString NumText(float value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const QChar sign = value < 0 ? u'-' : u' ';
    if (value == 0)
        return QStringLiteral(" 0");
    const Decimal decimal = toDecimal(std::fabs(value), 7);
    const int n = int(decimal.digits.size());
    const int e = decimal.exponent;
    const std::string& d = decimal.digits;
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
    return fixed5(value, 15, locale);
}

QString fiveDecimals(float value, const QLocale& locale)
{
    return fixed5(value, 7, locale);
}

QString remp_virg_point(const QString& s)
{
    if (s.size() < 7)
        return s;
    return s.left(s.size() - 6) + u'.' + s.right(5);
}

} // namespace contour
