// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Any double and any float through the number texts: the five-decimal text must read back within
// half a unit of its last decimal, and the title text within its seven significant digits.
#include "contour/NumberText.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The definition, done the slow way on decimal digits: the value's decimal form with the given
// significant digits, rounded to five decimals half away from zero, no sign when it rounds to 0.
std::string reference(double value, int significant)
{
    char text[64];
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, significant - 1)
                          .ptr;
    std::string digits;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits += *p;
    }
    const int exponent = std::atoi(std::string(p + 1, end).c_str());
    const int keep = exponent + 6; // digits down to 10^-5
    std::string kept = "0";
    char next = '0';
    if (keep > 0) {
        kept = digits.substr(0, std::size_t(keep));
        kept.resize(std::size_t(keep), '0');
        next = std::size_t(keep) < digits.size() ? digits[std::size_t(keep)] : '0';
    } else if (keep == 0) {
        next = digits[0];
    }
    if (value == 0)
        next = '0';
    if (next >= '5') {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    if (value == 0)
        kept = "0";
    while (kept.size() < 6)
        kept.insert(kept.begin(), '0');
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + kept.substr(0, kept.size() - 5) + "." +
           kept.substr(kept.size() - 5);
}

double readBack(const QString& text)
{
    QString plain = text.trimmed();
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        std::abort();
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double) + sizeof(float))
        return 0;
    double x = 0;
    float y = 0;
    std::memcpy(&x, data, sizeof x);
    std::memcpy(&y, data + sizeof x, sizeof y);

    static const QRegularExpression fixed(u"^-?[0-9]+\\.[0-9]{5}$"_s);
    static const QLocale french(QLocale::French, QLocale::France);
    const QString xText = contour::remp_virg_point(contour::fiveDecimals(x, french));
    const QString yText = contour::remp_virg_point(contour::fiveDecimals(y, french));
    const QString title = contour::NumText(y);
    // Beyond 1e300 the 15-digit text of a double may round past the largest double; files hold
    // nothing near that (the reader refuses beyond single precision).
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e300)
        return 0;

    if (!fixed.match(xText).hasMatch() || !fixed.match(yText).hasMatch())
        std::abort();
    if (xText.toStdString() != reference(x, 15) || yText.toStdString() != reference(y, 7))
        std::abort();
    if (std::fabs(readBack(xText) - x) > 0.000005 + std::fabs(x) * 1e-14)
        std::abort();
    if (std::fabs(readBack(yText) - double(y)) > 0.000005 + std::fabs(double(y)) * 1e-6)
        std::abort();
    if ((title[0] == u'-') != (y < 0) || title.contains(u','))
        std::abort();
    if (std::fabs(readBack(title) - double(y)) > std::fabs(double(y)) * 6e-7)
        std::abort();
    return 0;
}
