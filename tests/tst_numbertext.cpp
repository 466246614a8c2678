// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The numbers of the whole-contour file: five decimals, a half step of the value's decimal form
// rounded away from zero, and the point in place of the locale's separator.

#include "contour/NumberText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace Qt::StringLiterals;

using namespace contour;

namespace {

// The definition, done the slow way on decimal digits: the value's decimal form with the given
// significant digits, rounded to five decimals half away from zero, no sign when it rounds to 0.
QString reference(double value, int significant)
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
    if (next >= '5') {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    while (kept.size() < 6)
        kept.insert(kept.begin(), '0');
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    // Appended piece by piece: GCC 12 takes a chain of + on std::string for an overlapping copy.
    std::string shown(value < 0 && !zero ? 1 : 0, '-');
    shown.append(kept, 0, kept.size() - 5).append(1, '.').append(kept, kept.size() - 5);
    return QString::fromStdString(shown);
}

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void abscissa_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.5") << 0.5 << u"0.50000"_s;
        QTest::newRow("-0.25") << -0.25 << u"-0.25000"_s;
        QTest::newRow("1") << 1.0 << u"1.00000"_s;
        QTest::newRow("12.5") << 12.5 << u"12.50000"_s;
        QTest::newRow("-12.5") << -12.5 << u"-12.50000"_s;
        QTest::newRow("0.123456") << 0.123456 << u"0.12346"_s;
        QTest::newRow("0.123455, half step of its decimal form") << 0.123455 << u"0.12346"_s;
        QTest::newRow("-0.123455") << -0.123455 << u"-0.12346"_s;
        QTest::newRow("1/64") << 1.0 / 64 << u"0.01563"_s;
        QTest::newRow("-1/64") << -1.0 / 64 << u"-0.01563"_s;
        QTest::newRow("0") << 0.0 << u"0.00000"_s;
        QTest::newRow("-0") << -0.0 << u"0.00000"_s;
        QTest::newRow("negative rounding to zero") << -0.000004 << u"0.00000"_s;
        QTest::newRow("negative half step") << -0.000005 << u"-0.00001"_s;
        QTest::newRow("far below the last decimal") << 1e-9 << u"0.00000"_s;
        QTest::newRow("carry into a new digit") << 9.999995 << u"10.00000"_s;
        QTest::newRow("large") << 123456.789 << u"123456.78900"_s;
        QTest::newRow("huge keeps every digit") << 1e20 << u"100000000000000000000.00000"_s;
    }

    void abscissa()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(remp_virg_point(fiveDecimals(value, QLocale::c())), text);
    }

    void ordinate_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1 at single precision") << 0.1f << u"0.10000"_s;
        QTest::newRow("-0.123455 at single precision") << -0.123455f << u"-0.12346"_s;
        QTest::newRow("1/64") << 0.015625f << u"0.01563"_s;
        QTest::newRow("0.3") << 0.3f << u"0.30000"_s;
        QTest::newRow("-0") << -0.0f << u"0.00000"_s;
        QTest::newRow("-0.000001") << -0.000001f << u"0.00000"_s;
        QTest::newRow("0.499995") << 0.499995f << u"0.50000"_s;
    }

    void ordinate()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(remp_virg_point(fiveDecimals(value, QLocale::c())), text);
    }

    // Millionths have a decimal form of at most seven digits (six for floats, which then read
    // back exactly), so the expected text follows from the integer alone, half steps included.
    void sweepOfMillionths()
    {
        const auto expected = [](qint64 n) {
            const qint64 units = (std::abs(n) + 5) / 10;
            return QStringLiteral("%1%2.%3")
                .arg(n < 0 && units != 0 ? u"-" : u"")
                .arg(units / 100000)
                .arg(units % 100000, 5, 10, QChar(u'0'));
        };
        for (qint64 n = -20000000; n <= 20000000; n += 13) {
            const QString text = fiveDecimals(double(n) / 1e6, QLocale::c());
            if (text != expected(n))
                QFAIL(qPrintable(QStringLiteral("double %1e-6: %2").arg(n).arg(text)));
        }
        for (qint64 n = -999999; n <= 999999; n += 3) {
            const QString text = fiveDecimals(float(double(n) / 1e6), QLocale::c());
            if (text != expected(n))
                QFAIL(qPrintable(QStringLiteral("float %1e-6: %2").arg(n).arg(text)));
        }
    }

    // Values at and beside half steps of the fifth decimal, a few representable values either
    // side, as doubles and as floats, of every size the files hold: each as the definition on
    // decimal digits rounds it.
    void besideHalfSteps()
    {
        QRandomGenerator random(20261214);
        for (int round = 0; round < 20000; ++round) {
            // A half step with one to eleven integer digits before the fifth decimal.
            const qint64 units = qint64(random.bounded(1, 12)) == 1
                                     ? random.bounded(100000)
                                     : qint64(random.generateDouble() * 1e10);
            const double half = (double(units) + 0.5) / 1e5;
            for (const double sign : {1.0, -1.0}) {
                double value = sign * half;
                for (int step = 0; step < 3; ++step)
                    value = std::nextafter(value, 0.0);
                for (int step = -3; step <= 3;
                     ++step, value = std::nextafter(value, sign * 1e300)) {
                    const QString text = fiveDecimals(value, QLocale::c());
                    if (text != reference(value, 15))
                        QFAIL(qPrintable(QStringLiteral("double %1: %2, not %3")
                                             .arg(value, 0, 'g', 17)
                                             .arg(text, reference(value, 15))));
                    const float single = float(value);
                    if (std::fabs(single) < 1e6f) {
                        const QString shown = fiveDecimals(single, QLocale::c());
                        if (shown != reference(double(single), 7))
                            QFAIL(qPrintable(QStringLiteral("float %1: %2, not %3")
                                                 .arg(double(single), 0, 'g', 9)
                                                 .arg(shown, reference(double(single), 7))));
                    }
                }
            }
        }
    }

    // Floats of every size a file holds, drawn by their bits, and those whose seventh digit is an
    // exact tie: each as the definition on decimal digits rounds it.
    void floatsOfEverySize()
    {
        QRandomGenerator random(20261215);
        const auto check = [](float value) {
            const QString text = fiveDecimals(value, QLocale::c());
            if (text != reference(double(value), 7))
                QFAIL(qPrintable(QStringLiteral("float %1: %2, not %3")
                                     .arg(double(value), 0, 'g', 9)
                                     .arg(text, reference(double(value), 7))));
        };
        // From 1e-7 to 1e6, every binary exponent alike.
        for (int round = 0; round < 400000; ++round) {
            const float value =
                std::ldexp(float(1.0 + random.generateDouble()), int(random.bounded(-24, 20)));
            check(random.bounded(2) ? value : -value);
            if (QTest::currentTestFailed())
                return;
        }
        for (const float tie : {1234567.5f, 123456.75f, 98765.125f, 4096.0625f, 1.0000005f,
                                -250000.25f, 999999.5f, 0.5000005f})
            check(tie);
    }

    void rempVirgPoint_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("comma") << u"0,50000"_s << u"0.50000"_s;
        QTest::newRow("long negative") << u"-12,50000"_s << u"-12.50000"_s;
        QTest::newRow("already a point") << u"0.50000"_s << u"0.50000"_s;
        QTest::newRow("too short to hold a number") << u"0,5"_s << u"0,5"_s;
    }

    void rempVirgPoint()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        const QString before = in;
        QCOMPARE(remp_virg_point(in), out);
        QCOMPARE(in, before);
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
