// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <initializer_list>

namespace window {

namespace {

const QColor kSlateBlue(102, 102, 153);
const QColor kPaleYellow(255, 255, 153);
const QColor kLightGreen(153, 255, 102);

} // namespace

QImage indicatorPicture(qreal devicePixelRatio)
{
    const int side = qRound(30 * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Few flat colours, as a small palette picture has: no antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSlateBlue);
    painter.drawRoundedRect(QRect(0, 0, 30, 30), 6, 6);
    painter.setBrush(kPaleYellow);
    painter.drawRoundedRect(QRect(2, 2, 26, 26), 4, 4);

    QPainterPath arrow;
    arrow.moveTo(7, 12);
    arrow.lineTo(15, 12);
    arrow.lineTo(15, 7);
    arrow.lineTo(23, 15);
    arrow.lineTo(15, 23);
    arrow.lineTo(15, 18);
    arrow.lineTo(7, 18);
    arrow.closeSubpath();
    painter.setPen(QPen(kSlateBlue, 1));
    painter.setBrush(kLightGreen);
    painter.drawPath(arrow);
    return image;
}

QImage iconPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Drawn on a 32-unit grid: crisp at its native size, smooth when drawn larger.
    painter.scale(size / 32.0, size / 32.0);
    painter.setRenderHint(QPainter::Antialiasing, size > 32);
    const QRectF ring(5, 8, 24, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 0));
    painter.drawEllipse(ring);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 255), 2));
    painter.drawArc(ring, 0, 180 * 16);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawArc(ring, 180 * 16, 180 * 16);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QLineF(1, 16, 31, 16));
    painter.drawLine(QLineF(3, 4, 3, 28));
    // The version mark: a small "v".
    painter.setPen(QPen(QColor(0, 100, 0), 1));
    painter.drawLine(QLineF(19, 18, 21, 22));
    painter.drawLine(QLineF(21, 22, 23, 18));
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    // The native size and the small one of title bars; others are scaled from these.
    for (const int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(iconPicture(size)));
    return icon;
}

QIcon folderIcon(bool open)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QImage image(qRound(16 * ratio), qRound(16 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor edge(140, 110, 30);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(QColor(240, 200, 90));
        // The back with its tab, then the front: flat when closed, tilted open.
        QPainterPath back;
        back.moveTo(1.5, 3.5);
        back.lineTo(6, 3.5);
        back.lineTo(7.5, 5);
        back.lineTo(14.5, 5);
        back.lineTo(14.5, 13.5);
        back.lineTo(1.5, 13.5);
        back.closeSubpath();
        painter.drawPath(back);
        painter.setBrush(QColor(255, 225, 130));
        if (open)
            painter.drawPolygon(QPolygonF{{4, 7.5}, {15.5, 7.5}, {13, 13.5}, {1.5, 13.5}});
        else
            painter.drawRect(QRectF(1.5, 6.5, 13, 7));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace window
