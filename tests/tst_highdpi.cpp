// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "NotRunHere.h"
#include "WindowTestSupport.h"

#include "window/DrawingSurface.h"

#include "window/Layout.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

using namespace Qt::StringLiterals;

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

// Where a control's text leaves ink: the device pixels that differ between a grab with the text
// and one without.
template <typename Control> QRect inkOf(Control* control)
{
    const QString text = control->text();
    const QImage with = control->grab().toImage();
    control->setText(QString());
    const QImage without = control->grab().toImage();
    control->setText(text);
    QRect ink;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Where the style lets a control's text stand, in logical pixels.
QRect textArea(QWidget* control)
{
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    }
    return qobject_cast<QLabel*>(control)->contentsRect();
}

// Whether the ink stands inside the area with a device pixel to spare at its right, top and
// bottom, so that nothing of it was cut at the area's edge.
bool inside(const QRect& ink, const QRect& area, double factor)
{
    const QRectF device(area.x() * factor, area.y() * factor, area.width() * factor,
                        area.height() * factor);
    // Text is laid from the area's left edge, so its ink may start right there.
    return !ink.isEmpty() && ink.left() >= device.left() && ink.top() >= device.top() + 1 &&
           ink.x() + ink.width() <= device.right() - 1 &&
           ink.y() + ink.height() <= device.bottom() - 1;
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
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
        writeFile(dir_.filePath(u"demi.dat"_s), fixture("demi_exemple.dat"));
        Varnel_Entier w(Drives::fromSystem(dir_.path()), &messages_);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowHandle()->devicePixelRatio(), factor);
        QCOMPARE(w.size(), QSize(550, 406));
        QCOMPARE(ui(w).Trace_Out->geometry(), QRect(296, 152, 250, 250));

        QVERIFY(ui(w).File_In->selectName(u"demi.dat"_s));
        QVERIFY(press(ui(w).Bt_Charge));
        QVERIFY(press(ui(w).Bt_Process));
        w.repaint();
        const QImage window = w.grab().toImage();
        QCOMPARE(window.size(), QSize(std::lround(550 * factor), std::lround(406 * factor)));

        // The abscissa axis of the whole contour, at an abscissa where no contour crosses it.
        const QImage plot = ui(w).Trace_Out->render(factor);
        QCOMPARE(plot.size(), QSize(std::lround(246 * factor), std::lround(246 * factor)));
        const int axisRow = int(0.55 * 246 / 1.1 * factor);
        const int column = int((1.02 + 0.05) * 246 / 1.1 * factor);
        QCOMPARE(thickness(plot, column, axisRow, Qt::black), 1);
        // On the window itself, as the screen shows it.
        const int windowColumn = int((ui(w).Trace_Out->x() + 2) * factor) + column;
        const int windowRow = int((ui(w).Trace_Out->y() + 2) * factor) + axisRow;
        QCOMPARE(thickness(window, windowColumn, windowRow, Qt::black), 1);
    }

    // Whatever the desktop's font, every caption, button text and the texts the window starts
    // with show whole in their unchanged boxes, in the desktop's font family.
    void captionsShowWhole_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("package"); // Debian's, which scripts/test installs
        QTest::newRow("DejaVu Sans 9") << u"DejaVu Sans"_s << 9.0 << u"fonts-dejavu-core"_s;
        QTest::newRow("DejaVu Sans 10") << u"DejaVu Sans"_s << 10.0 << u"fonts-dejavu-core"_s;
        QTest::newRow("Cantarell 11") << u"Cantarell"_s << 11.0 << u"fonts-cantarell"_s;
        QTest::newRow("Noto Sans 10") << u"Noto Sans"_s << 10.0 << u"fonts-noto-core"_s;
        QTest::newRow("Liberation Sans 10")
            << u"Liberation Sans"_s << 10.0 << u"fonts-liberation2"_s;
        QTest::newRow("large, 14 pt") << u"DejaVu Sans"_s << 14.0 << u"fonts-dejavu-core"_s;
    }

    void captionsShowWhole()
    {
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QString, package);
        // DejaVu is the build's own; the others a release may lack, which scripts/test says.
        if (!QFontDatabase::families().contains(family) && package != u"fonts-dejavu-core")
            NOT_RUN_HERE_BECAUSE(family + u" needs Debian's "_s + package +
                                 u", which is not installed here"_s);
        QVERIFY2(QFontDatabase::families().contains(family),
                 qPrintable(family + u" is not installed: scripts/test installs it"_s));
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
        // The desktop's font stays the application's while the window lives.
        const std::unique_ptr<QFont, void (*)(QFont*)> platform(new QFont(QApplication::font()),
                                                                [](QFont* font) {
                                                                    QApplication::setFont(*font);
                                                                    delete font;
                                                                });
        QFont desktop(family);
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        Varnel_Entier w(Drives::fromSystem(dir_.path()), &messages_);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QCOMPARE(QFontInfo(w.font()).family(), family);
        QVERIFY2(w.font().pointSizeF() <= points,
                 qPrintable(QString::number(w.font().pointSizeF())));
        QCOMPARE(w.size(), QSize(550, 406));
        for (const ControlSpec& entry : kLayout) {
            auto* control = w.findChild<QWidget*>(entry.name.toString());
            QCOMPARE(control->geometry(), pixels(entry));
        }
        const auto check = [&](QWidget* control, const QRect& ink) {
            QVERIFY2(inside(ink, textArea(control), factor),
                     qPrintable(QStringLiteral("%1 at %2 pt: ink %3,%4 %5x%6 in %7x%8 at x%9")
                                    .arg(control->objectName())
                                    .arg(w.font().pointSizeF())
                                    .arg(ink.x())
                                    .arg(ink.y())
                                    .arg(ink.width())
                                    .arg(ink.height())
                                    .arg(control->width())
                                    .arg(control->height())
                                    .arg(factor)));
        };
        for (QLabel* label : {ui(w).Label1, ui(w).Label2, ui(w).Lbl_Commentaire_Fichier})
            check(label, inkOf(label));
        for (QPushButton* button : {ui(w).Bt_Charge, ui(w).Bt_Process, ui(w).Bt_Sauve})
            check(button, inkOf(button));
        check(ui(w).Txt_File_Out, inkOf(ui(w).Txt_File_Out));
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
