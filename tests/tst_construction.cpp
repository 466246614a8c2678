// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Construction.h"

#include <QTest>

#include <array>
#include <cstdlib>

using namespace Qt::StringLiterals;

using namespace contour;

namespace {

// Point k of the half contour is (k, -k/64): its index is readable from the abscissa and a
// mirrored ordinate shows as a positive one. Origin points are (0, 0).
WorkingState halfContour(int count, const QList<int>& origins)
{
    // Only the indices 1 to count are set: arrays are used from index 1, and mismatch reads them
    // the same way.
    WorkingState state;
    for (int k = 1; k <= count; ++k) {
        // A listed index becomes (0, 0) instead of (k, -k/64).
        const bool origin = origins.contains(k);
        state.X_In[k] = origin ? 0.0 : k;
        state.Y_In[k] = origin ? 0.0 : -k / 64.0;
    }
    // Nb_In is a qint16, so count is narrowed to it.
    state.Nb_In = qint16(count);
    return state;
}

// Checks the whole contour against "4 -3 …": point 4 as it is, then point 3 mirrored. Returns
// the first difference, or an empty text.
QString mismatch(const WorkingState& state, const QString& expected)
{
    const QStringList steps = expected.split(u' ');
    // Counts are compared first, so the loop below stays inside both the list and the arrays.
    if (steps.size() != state.Nb_Out)
        return QStringLiteral("%1 points instead of %2").arg(state.Nb_Out).arg(steps.size());
    for (int j = 1; j <= state.Nb_Out; ++j) {
        const int step = steps[j - 1].toInt();
        const int k = std::abs(step);
        // The expected ordinate is negated first and then rounded to float, because Y_Out holds
        // single precision. X is compared at full precision. Step -7 expects (7, 7/64).
        const float y = float(step < 0 ? -state.Y_In[k] : state.Y_In[k]);
        if (state.X_Out[j] != state.X_In[k] || state.Y_Out[j] != y)
            return QStringLiteral("point %1 is not %2").arg(j).arg(step);
    }
    // An empty text means every point matched.
    return {};
}

} // namespace

class TestConstruction : public QObject
{
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("origins");
        QTest::addColumn<QString>("expected");

        // Twenty points with the origin at 12 give 31 points, the count that eachFile expects for
        // demi.dat.
        QTest::newRow("worked example: 20 points, origin 12")
            << 20 << QList<int>{12}
            << u"1 2 3 4 5 6 7 8 -7 -6 -5 4 3 2 1 -19 -18 -17 -16 -15 -14 -13 12 13 14 15 16 17 18 19 20"_s;
        // The last origin, 12, is used. Point 6 is (0, 0), so whether it is mirrored or not its
        // ordinate is the same.
        QTest::newRow("two origins, the last wins")
            << 20 << QList<int>{6, 12}
            << u"1 2 3 4 5 6 7 8 -7 6 -5 4 3 2 1 -19 -18 -17 -16 -15 -14 -13 12 13 14 15 16 17 18 19 20"_s;
        QTest::newRow("origin 1") << 6 << QList<int>{1} << u"4 3 2 1 -5 -4 -3 -2 1 2 3 4 5 6"_s;
        QTest::newRow("origin 4") << 6 << QList<int>{4} << u"4 3 2 1 -5 4 5 6"_s;
        // Four points is the smallest half contour accepted, and here it gives four points.
        QTest::newRow("origin 4 of 4, the smallest") << 4 << QList<int>{4} << u"4 3 2 1"_s;
        QTest::newRow("origin 5") << 8 << QList<int>{5} << u"1 4 3 2 1 -7 -6 5 6 7 8"_s;
        QTest::newRow("origin 8") << 10 << QList<int>{8} << u"1 2 3 4 4 3 2 1 -9 8 9 10"_s;
        QTest::newRow("origin 9") << 12 << QList<int>{9}
                                  << u"1 2 3 4 5 4 3 2 1 -11 -10 9 10 11 12"_s;
        QTest::newRow("origin 10")
            << 12 << QList<int>{10} << u"1 2 3 4 5 6 -5 4 3 2 1 -11 10 11 12"_s;
        // With the origin as the last point, nothing follows it, and the contour ends with 11
        // points.
        QTest::newRow("origin last, never reached")
            << 10 << QList<int>{10} << u"1 2 3 4 5 6 -5 4 3 2 1"_s;
    }

    void runs()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, origins);
        QFETCH(QString, expected);
        WorkingState state = halfContour(count, origins);
        const auto origin = usableOrigin(state);
        QVERIFY(origin.ok());
        // usableOrigin picks the last origin listed.
        QCOMPARE(int(origin.value()), origins.last());
        buildWholeContour(state, origin.value());
        QCOMPARE(mismatch(state, expected), QString());
        // wholeContourSize predicts Nb_Out from the count and the origin alone. For 20 points and
        // origin 12 it gives 31.
        QCOMPARE(wholeContourSize(count, origins.last()), int(state.Nb_Out));
    }

    void largestHalfContours_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("expected");
        // Origin 2 of 1000 gives 2000, the largest whole contour that is accepted.
        QTest::newRow("origin 500") << 500 << 1991;
        QTest::newRow("origin 2 fills the whole contour") << 2 << 2000;
        QTest::newRow("origin 1000") << 1000 << 1991;
    }

    void largestHalfContours()
    {
        QFETCH(int, origin);
        QFETCH(int, expected);
        WorkingState state = halfContour(1000, {origin});
        const auto found = usableOrigin(state);
        QVERIFY(found.ok());
        buildWholeContour(state, found.value());
        QCOMPARE(int(state.Nb_Out), expected);
        // Every run joins the next without a gap: the path ends on the last input point
        // unless the origin is that point.
        QCOMPARE(state.X_Out[state.Nb_Out], origin == 1000 ? 1.0 : 1000.0);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("origins");
        QTest::addColumn<QString>("cause");
        // Both an empty list and a list with no origin give this cause, which is checked before
        // any size check.
        const QString noOrigin = u"Aucun point n'est à l'origine (0, 0)."_s;
        QTest::newRow("no origin") << 20 << QList<int>{} << noOrigin;
        QTest::newRow("no point") << 0 << QList<int>{} << noOrigin;
        QTest::newRow("three points, no origin") << 3 << QList<int>{} << noOrigin;
        // Once an origin exists, fewer than 4 points is refused, and the text changes with the
        // number of points.
        QTest::newRow("three points")
            << 3 << QList<int>{2} << u"Le demi-varnel n'a que 3 points ; il en faut au moins 4."_s;
        QTest::newRow("one point")
            << 1 << QList<int>{1} << u"Le demi-varnel n'a qu'un point ; il en faut au moins 4."_s;
        // Origin 1 gives 2·count + 2 points: 14 for 6 points (the "origin 1" run), and 2002 for
        // 1000, which is over the 2000 limit.
        QTest::newRow("1000 points, origin first: 2002")
            << 1000 << QList<int>{1}
            << u"Le varnel entier aurait 2002 points, plus que les 2000 qu'il peut avoir."_s;
    }

    void refusals()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, origins);
        QFETCH(QString, cause);
        const WorkingState state = halfContour(count, origins);
        const auto origin = usableOrigin(state);
        QVERIFY(!origin.ok());
        // The fixed first line and the cause are separated by a newline. The command line prints
        // them after "Alerte ! : ".
        QCOMPARE(origin.refusal().text, u"Impossible de traiter le fichier !\n"_s + cause);
        QCOMPARE(origin.refusal().title, u"Alerte !"_s);
        QCOMPARE(origin.refusal().style, MessageStyle::Critical);
    }

    void zeroInAnyFormIsTheOrigin()
    {
        WorkingState state = halfContour(10, {});
        // -0.0 equals 0.0 in comparison, so a point written as -0 still counts as the origin.
        state.X_In[7] = -0.0;
        state.Y_In[7] = 0.000;
        QCOMPARE(findOrigin(state), qint16(7));
    }

    void ordinatesAtSinglePrecision_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<float>("mirrored");
        QTest::newRow("-(-0.25)") << -0.25 << 0.25f;
        QTest::newRow("-(-0.1)") << -0.1 << 0.1f;
        QTest::newRow("-(0.3)") << 0.3 << -0.3f;
    }

    void ordinatesAtSinglePrecision()
    {
        QFETCH(double, y);
        QFETCH(float, mirrored);
        WorkingState state = halfContour(6, {1});
        // With 6 points and origin 1 the order is "4 3 2 1 -5 …", so point 5 is output point 5
        // mirrored and output point 13 unmirrored.
        state.Y_In[5] = y;
        state.X_In[5] = 0.1 + 1e-12; // not a float: must be copied exactly
        buildWholeContour(state, 1);
        // Run 4 mirrors point 5 first.
        QCOMPARE(state.X_Out[5], 0.1 + 1e-12);
        // The ordinate is negated as a double and then stored as a float, so -(-0.1) must equal
        // 0.1f.
        QCOMPARE(state.Y_Out[5], mirrored);
        // Run 5 keeps it as it is.
        QCOMPARE(state.Y_Out[13], float(y));
    }

    void generatingTwiceGivesTheSameContour()
    {
        WorkingState state = halfContour(20, {12});
        // The same state is built twice, with no reset in between.
        buildWholeContour(state, 12);
        const auto firstX = state.X_Out;
        const auto firstY = state.Y_Out;
        buildWholeContour(state, 12);
        // Still 31 and not 62: a second build starts the output over instead of adding to it.
        QCOMPARE(state.Nb_Out, qint16(31));
        QVERIFY(state.X_Out == firstX && state.Y_Out == firstY);
    }
};

QTEST_APPLESS_MAIN(TestConstruction)
#include "tst_construction.moc"
