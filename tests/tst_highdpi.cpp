#include "WindowTestSupport.h"

#include "window/DrawingSurface.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>

using namespace testing;

namespace {

// How many pixels of the colour a column crosses around a row: the thickness of a horizontal line.
int thickness(const QImage& image, int x, int around, const QColor& colour)
{
    int count = 0;
    for (int y = std::max(0, around - 6); y < std::min(image.height(), around + 7); ++y)
        count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

// Run at the scale factor that QT_SCALE_FACTOR sets (CTest runs it at 1.5 and 2): the window
// keeps its proportions and the plots draw lines one device pixel wide, not a scaled-up bitmap.
class TestHighDpi : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    Recorder messages_;

private slots:
    void scaledWindow()
    {
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble();
        writeFile(dir_.filePath(u"demi.dat"_qs), fixture("demi_exemple.dat"));
        Varnel_Entier w(Drives::fromSystem(dir_.path()), &messages_);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowHandle()->devicePixelRatio(), factor);
        QCOMPARE(w.size(), QSize(550, 406));
        QCOMPARE(w.Trace_Out->geometry(), QRect(296, 152, 250, 250));

        QVERIFY(w.File_In->selectName(u"demi.dat"_qs));
        QVERIFY(press(w.Bt_Charge));
        QVERIFY(press(w.Bt_Process));
        w.repaint();
        const QImage window = w.grab().toImage();
        QCOMPARE(window.size(), QSize(std::lround(550 * factor), std::lround(406 * factor)));

        // The abscissa axis of the whole contour, at an abscissa where no contour crosses it.
        const QImage plot = w.Trace_Out->render(factor);
        QCOMPARE(plot.size(), QSize(std::lround(246 * factor), std::lround(246 * factor)));
        const int axisRow = int(0.55 * 246 / 1.1 * factor);
        const int column = int((1.02 + 0.05) * 246 / 1.1 * factor);
        QCOMPARE(thickness(plot, column, axisRow, Qt::black), 1);
        // On the window itself, as the screen shows it.
        const int windowColumn = int((w.Trace_Out->x() + 2) * factor) + column;
        const int windowRow = int((w.Trace_Out->y() + 2) * factor) + axisRow;
        QCOMPARE(thickness(window, windowColumn, windowRow, Qt::black), 1);
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
