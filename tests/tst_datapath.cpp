// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "TestFiles.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/Title.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

using namespace contour;

// From a half-contour file on disk to the exact bytes of its whole-contour file, by the same calls
// the window makes.
class TestDataPath : public QObject
{
    Q_OBJECT

private slots:
    void halfToWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << u"C"_s;
        QTest::newRow("French") << u"fr_FR"_s;
        QTest::newRow("German") << u"de_DE"_s;
    }

    void halfToWhole()
    {
        QFETCH(QString, locale);
        QTemporaryDir dir;
        WorkingState state;
        state.Fichier_In = dir.filePath(u"demi_exemple.dat"_s);
        testing::writeFile(state.Fichier_In, testing::fixture("demi_exemple.dat"));
        const HalfContourRead read = readHalfContour(state.Fichier_In);
        // The refusal text is read only when the read was refused, so an accepted read never
        // touches it.
        QVERIFY2(read.accepted(), read.accepted() ? "" : qPrintable(read.refusal->text));
        int segments = 0;
        // The callback only counts the segments it is handed; the fixture's 20 points give 19.
        storeHalfContour(state, read, [&](float, float, float, float) { ++segments; });
        QCOMPARE(state.Commentaire_In, u"Varnel : 12 x 90 - profil d'essai"_s);
        QCOMPARE(state.Nb_In, qint16(20));
        QCOMPARE(segments, 19);

        // The origin is checked before the whole contour is built; for this fixture it is 12.
        const auto origin = usableOrigin(state);
        QVERIFY(origin.ok());
        QCOMPARE(origin.value(), qint16(12));
        // The dimensions come from the title "12 x 90", read with the row's locale, so a decimal
        // comma locale must read the same numbers.
        const auto dimensions = readDimensions(state.Commentaire_In, QLocale(locale));
        QVERIFY(dimensions.ok());
        // The 20 points of the half contour become 31 in the whole contour.
        buildWholeContour(state, origin.value());
        QCOMPARE(state.Nb_Out, qint16(31));
        // The new name doubles the second dimension, 90 becoming 180, as the title rewritten into
        // the state does.
        const QString name = rewriteTitle(state, dimensions.value());
        QCOMPARE(name, u"Varnel entier 12 x 180.dat"_s);

        const Message message = saveWholeContour(state, dir.path(), name, QLocale(locale));
        // The two spaces before the count are part of the expected message.
        QCOMPARE(message.text, u"Sauvegarde de  31 points effectuée"_s);
        // The saved file must match the reference fixture byte for byte in every locale, so the
        // locale must not reach the number format written.
        QCOMPARE(testing::contents(state.Fichier_Out), testing::fixture("entier_exemple.dat"));
    }
};

// No application object is made, since this path calls the contour functions with no widget.
QTEST_APPLESS_MAIN(TestDataPath)
#include "tst_datapath.moc"
