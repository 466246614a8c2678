// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "TestFiles.h"

#include "contour/NumberText.h"
#include "contour/Title.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

using namespace contour;

using testing::wholeTitle;

// Each *_data slot below declares named columns and adds one row per case, and QTest runs the slot
// of the same name once for each row, where QFETCH reads the row's values by column name. The
// expected values spell out what the tested functions must yield.
class TestTitle : public QObject
{
    Q_OBJECT

private slots:
    // The expected position is 1-based, and 0 means not found. For example, "bc" begins at index 1
    // of "abcd", so 2 is expected, and " x " begins at index 11 of "Varnel : 12 x 90 - a", so 12
    // is expected. As the rows stand, a text equal to the search string is not found, the match is
    // case-sensitive, and only the first occurrence counts.
    void whereIs_data()
    {
        QTest::addColumn<QString>("chaine");
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<int>("position");
        QTest::newRow("equal texts are never found") << u"abc"_s << u"abc"_s << 0;
        QTest::newRow("inside") << u"abcd"_s << u"bc"_s << 2;
        QTest::newRow("empty chaine") << u""_s << u"a"_s << 0;
        QTest::newRow("case matters") << u"aXb"_s << u"x"_s << 0;
        QTest::newRow("longer recherche") << u"ab"_s << u"abc"_s << 0;
        QTest::newRow("first occurrence") << u"a:b:c"_s << u":"_s << 2;
        QTest::newRow("at the very end") << u"abcd"_s << u"cd"_s << 3;
        QTest::newRow("marker of a comment") << u"Varnel : 12 x 90 - a"_s << u" x "_s << 12;
    }

    void whereIs()
    {
        QFETCH(QString, chaine);
        QFETCH(QString, recherche);
        QFETCH(int, position);
        // WhereIs is compared with qint16 values in the limit test, so its result is converted to
        // compare with the int column.
        QCOMPARE(int(WhereIs(chaine, recherche)), position);
    }

    // The string is 32767 characters long and its last one is the only 'b', so the expected
    // position is exactly the largest qint16. Appending 'c' makes the string 32768 long, one past
    // what a qint16 position can cover, and the test then expects 0 even though 'b' has not moved.
    void whereIsAtTheSixteenBitLimit()
    {
        QString chaine(std::numeric_limits<qint16>::max(), u'a');
        chaine.back() = u'b';
        QCOMPARE(WhereIs(chaine, u"b"_s), std::numeric_limits<qint16>::max());
        QCOMPARE(WhereIs(chaine + u'c', u"b"_s), qint16(0));
    }

    // The rows fix a format. Non-negative values start with a blank and negative ones with '-'.
    // The zero before a decimal point is dropped, as in " .5". Up to seven significant digits are
    // written out. Beyond that, a seven-digit mantissa and a signed two-digit exponent are used:
    // 12345678 rounds to " 1.234568E+07", and 0.01234567 would need eight decimals, so it becomes
    // " 1.234568E-02"-style exponent form. Trailing zeros are dropped, as in " 1E+07".
    void numText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12") << 12.f << u" 12"_s;
        QTest::newRow("180") << 180.f << u" 180"_s;
        QTest::newRow("12.5") << 12.5f << u" 12.5"_s;
        QTest::newRow("0.5") << 0.5f << u" .5"_s;
        QTest::newRow("-3") << -3.f << u"-3"_s;
        QTest::newRow("-0.25") << -0.25f << u"-.25"_s;
        QTest::newRow("0") << 0.f << u" 0"_s;
        QTest::newRow("60.5") << 60.5f << u" 60.5"_s;
        QTest::newRow("0.1 at single precision") << 0.1f << u" .1"_s;
        QTest::newRow("1/64") << 0.015625f << u" .015625"_s;
        QTest::newRow("seven digits") << 1234567.f << u" 1234567"_s;
        QTest::newRow("eight digits") << 12345678.f << u" 1.234568E+07"_s;
        QTest::newRow("ten million") << 1e7f << u" 1E+07"_s;
        QTest::newRow("seven decimals") << 1e-7f << u" .0000001"_s;
        QTest::newRow("beyond seven decimals") << 0.01234567f << u" 1.234567E-02"_s;
        QTest::newRow("tiny") << -1e-8f << u"-1E-08"_s;
        QTest::newRow("largest float") << std::numeric_limits<float>::max() << u" 3.402823E+38"_s;
        QTest::newRow("rounded to seven digits") << 2.0f / 3.0f << u" .6666667"_s;
    }

    void numText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        // The comparison is on the exact string, so the leading blank and the exponent's digits
        // matter.
        QCOMPARE(NumText(value), text);
    }

    // Each row gives a locale, a file comment "Varnel : A x B - …", the expected whole-contour
    // title and the expected file name. A is kept and B is doubled: 12 x 90 gives 12 x 180, and
    // 7.5 x 30.25 gives 7.5 x 60.5. The blank before each number is the sign position of the
    // number text.
    void title_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain") << u"C"_s << u"Varnel : 12 x 90 - blabla"_s
                               << wholeTitle(u"12 x 180"_s) << u"Varnel entier 12 x 180.dat"_s;
        QTest::newRow("decimals") << u"C"_s << u"Varnel : 7.5 x 30.25 - x"_s
                                  << wholeTitle(u"7.5 x 60.5"_s)
                                  << u"Varnel entier 7.5 x 60.5.dat"_s;
        // Only the first ':', 'x' and '-' delimit A and B, so the later " : b x c - d" is ignored.
        QTest::newRow("first markers only")
            << u"C"_s << u"Varnel : 10 x 20 - a : b x c - d"_s << wholeTitle(u"10 x 40"_s)
            << u"Varnel entier 10 x 40.dat"_s;
        // The comma is read as the decimal mark under a French locale, but the outputs always use
        // a point.
        QTest::newRow("French comma")
            << u"fr_FR"_s << u"Varnel : 7,5 x 30,25 - x"_s << wholeTitle(u"7.5 x 60.5"_s)
            << u"Varnel entier 7.5 x 60.5.dat"_s;
        QTest::newRow("French locale, point in the file")
            << u"fr_FR"_s << u"Varnel : 7.5 x 30.25 - x"_s << wholeTitle(u"7.5 x 60.5"_s)
            << u"Varnel entier 7.5 x 60.5.dat"_s;
        QTest::newRow("German, below one")
            << u"de_DE"_s << u"Varnel : 0,5 x 0,25 - a"_s << wholeTitle(u".5 x .5"_s)
            << u"Varnel entier .5 x .5.dat"_s;
        // The title is spelled out here because wholeTitle's blanks do not fit negatives.
        // NumText's "-3" has no leading blank, which yields "Varnel :-3 x-3" and "Varnel entier-3
        // x-3.dat". B is -1.5 doubled.
        QTest::newRow("negative") << u"C"_s << u"Varnel : -3 x -1.5 - a"_s
                                  << u"Varnel :-3 x-3 - Entier - Mevrandot "_s +
                                         QString::fromUtf16(contour::kVersion)
                                  << u"Varnel entier-3 x-3.dat"_s;
        QTest::newRow("extra blanks")
            << u"C"_s << u"Varnel :  12  x  90  - a"_s << wholeTitle(u"12 x 180"_s)
            << u"Varnel entier 12 x 180.dat"_s;
        QTest::newRow("leading zeros")
            << u"C"_s << u"Varnel : 0012 x 090 - a"_s << wholeTitle(u"12 x 180"_s)
            << u"Varnel entier 12 x 180.dat"_s;
        QTest::newRow("Arabic locale, ASCII digits")
            << u"ar_EG"_s << u"Varnel : 12 x 90 - a"_s << wholeTitle(u"12 x 180"_s)
            << u"Varnel entier 12 x 180.dat"_s;
        // Under ar_EG, Arabic-Indic digits are read as the same numbers as ASCII digits.
        QTest::newRow("Arabic locale, its own digits")
            << u"ar_EG"_s << u"Varnel : ١٢ x ٩٠ - a"_s << wholeTitle(u"12 x 180"_s)
            << u"Varnel entier 12 x 180.dat"_s;
        // 6000000 doubled is 12000000, which has eight digits, so the exponent form " 1.2E+07" is
        // expected, with its trailing zeros dropped.
        QTest::newRow("large B in exponent form")
            << u"C"_s << u"Varnel : 1 x 6000000 - a"_s << wholeTitle(u"1 x 1.2E+07"_s)
            << u"Varnel entier 1 x 1.2E+07.dat"_s;
    }

    void title()
    {
        QFETCH(QString, locale);
        QFETCH(QString, comment);
        QFETCH(QString, title);
        QFETCH(QString, name);
        // All rows here must parse. The result carries ok(), and either value() or refusal().
        const auto dimensions = readDimensions(comment, QLocale(locale));
        // The failure text reads refusal() only on the failing branch, so a failing row shows why
        // its comment was refused.
        QVERIFY2(dimensions.ok(),
                 qPrintable(dimensions.ok() ? QString() : dimensions.refusal().text));
        // A fresh WorkingState is used for each row. rewriteTitle fills its Commentaire_Out and
        // returns the file name.
        WorkingState state;
        QCOMPARE(rewriteTitle(state, dimensions.value()), name);
        QCOMPARE(state.Commentaire_Out, title);
    }

    // Each reason is the variable middle of the fixed refusal message checked below. 2e38 is still
    // a valid float, but its double, 4e38, exceeds the float maximum of about 3.4e38, whereas 1e39
    // is already beyond it.
    void unreadableComments_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mark only") << u"Varnel :"_s << u"il y manque « : »."_s;
        QTest::newRow("no x") << u"Varnel : 12 sur 90 - a"_s << u"il y manque « x »."_s;
        QTest::newRow("no dash") << u"Varnel : 12 x 90"_s << u"il y manque « - »."_s;
        QTest::newRow("out of order")
            << u"Varnel : 12 - 90 x a"_s << u"« : », « x » et « - » n'y sont pas dans cet ordre."_s;
        QTest::newRow("A not a number")
            << u"Varnel : douze x 90 - a"_s << u"« douze » n'est pas un nombre."_s;
        QTest::newRow("B missing")
            << u"Varnel : 12 x  - a"_s << u"aucun nombre entre « x » et « - »."_s;
        QTest::newRow("NaN") << u"Varnel : nan x 1 - a"_s << u"« nan » n'est pas un nombre."_s;
        QTest::newRow("infinity") << u"Varnel : 1 x inf - a"_s << u"« inf » n'est pas un nombre."_s;
        QTest::newRow("B beyond single precision")
            << u"Varnel : 1 x 1e39 - a"_s << u"« 1e39 » est trop grand."_s;
        QTest::newRow("B doubled beyond single precision")
            << u"Varnel : 1 x 2e38 - a"_s << u"le double de « 2e38 » est trop grand."_s;
    }

    void unreadableComments()
    {
        QFETCH(QString, comment);
        QFETCH(QString, reason);
        // The C locale is used, so only '.' is a decimal mark for these rows.
        const auto dimensions = readDimensions(comment, QLocale::c());
        QVERIFY(!dimensions.ok());
        const Message& message = dimensions.refusal();
        // Every refusal shares this title and Critical style. Its text is the fixed prefix, then
        // the reason, then a reminder of the expected form.
        QCOMPARE(message.title, u"Alerte !"_s);
        QCOMPARE(message.style, MessageStyle::Critical);
        QCOMPARE(message.text, u"Le commentaire du fichier ne peut pas être lu : "_s + reason +
                                   u"\n\nIl doit avoir la forme « Varnel : A x B - … », "
                                   u"où A et B sont des nombres."_s);
    }
};

// No QApplication object is created, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestTitle)
#include "tst_title.moc"
