// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/DrawingSurface.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace window {

// The fill colour that render paints under the segments.
const QColor DrawingSurface::kBackground(255, 255, 192);

namespace {

// Liang-Barsky: keeps the part of the segment inside the rectangle, so that far-away points
// (an abscissa of 1e30, say) reach the painter as ordinary coordinates.
bool clip(double& x1, double& y1, double& x2, double& y2, const QRectF& area)
{
    // The segment is p1 + t·(p2 − p1) for t in [0, 1]; t0 and t1 narrow to the part inside.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    // One p, q pair for each edge: left, right, top, bottom. A p of 0 is a segment parallel to
    // that edge, wholly outside when its q is negative.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x1 - area.left(), area.right() - x1, y1 - area.top(), area.bottom() - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p is where the segment enters across that edge, raising t0; a positive p is
        // where it leaves, lowering t1.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The far end is computed first, while x1 and y1 still hold the start. With an area from 0 to
    // 4, (−10, 5)–(10, 5) gives t0 = 0.5 and t1 = 0.7, hence x from 0 to 4.
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = x1 + t0 * dx;
    y1 = y1 + t0 * dy;
    return true;
}

} // namespace

DrawingSurface::DrawingSurface(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // The frame and the cached image together cover the widget, so Qt need not clear it before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrawingSurface::setUserCoordinates(double left, double top, double width, double height)
{
    // Only later segments use the new coordinates; segments already stored are in pixels and keep
    // their places.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void DrawingSurface::clear()
{
    segments_.clear();
    cache_ = QImage();
    update();
}

void DrawingSurface::clearWithAxes(float ordinateTop, float ordinateBottom)
{
    static const QColor axes(0, 0, 0);
    clear();
    // The abscissa axis runs a little past 0 and 1 on both sides.
    segment(-0.03f, 0, 1.03f, 0, axes);
    segment(0, ordinateTop, 0, ordinateBottom, axes);
    describe(Plot::Axes);
}

void DrawingSurface::segment(float x1, float y1, float x2, float y2, const QColor& colour)
{
    const QSizeF area = contentsRect().size();
    // In an area 220 pixels wide with left −0.05 and width 1.1, x = 0 maps to 10 pixels and x = 1
    // to 210. Segments are stored in the pixels of the size at the time of the call, so resizing
    // later does not rescale them.
    double ax = (double(x1) - left_) * area.width() / width_;
    double ay = (double(y1) - top_) * area.height() / height_;
    double bx = (double(x2) - left_) * area.width() / width_;
    double by = (double(y2) - top_) * area.height() / height_;
    // A margin keeps the clipped ends off the edge, where the painter clips them anyway.
    if (!clip(ax, ay, bx, by, QRectF(QPointF(-2, -2), area + QSizeF(4, 4))))
        return;
    segments_.push_back({QLineF(ax, ay, bx, by), colour});
    // A cache already built is drawn on directly; without one, the next paint renders every
    // segment.
    if (!cache_.isNull())
        drawOn(cache_, segments_.back());
    update();
}

QImage DrawingSurface::render(qreal devicePixelRatio) const
{
    // The image is sized in device pixels, so a 200-pixel area at ratio 2 is 400 pixels wide.
    const QSize size = (QSizeF(contentsRect().size()) * devicePixelRatio).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(kBackground);
    for (const Segment& segment : segments_)
        drawOn(image, segment);
    return image;
}

void DrawingSurface::drawOn(QImage& image, const Segment& segment) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A cosmetic pen: one device pixel wide at any resolution.
    QPen pen(segment.colour, 0);
    painter.setPen(pen);
    painter.drawLine(segment.line);
}

void DrawingSurface::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const qreal ratio = devicePixelRatioF();
    // Rebuilt when there is none, when the screen's ratio has changed, or when the drawing area
    // has been resized.
    if (cache_.isNull() || cache_.devicePixelRatio() != ratio ||
        cache_.deviceIndependentSize() != QSizeF(contentsRect().size()))
        cache_ = render(ratio);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), cache_);
}

void DrawingSurface::describe(Plot plot, int points)
{
    // The singular "1 point"; any other count, 0 included, reads "%1 points".
    const QString count = points == 1 ? u"1 point"_s : QStringLiteral("%1 points").arg(points);
    switch (plot) {
    case Plot::Empty:
        setAccessibleDescription(u"Vide"_s);
        break;
    case Plot::Axes:
        setAccessibleDescription(u"Axes seuls"_s);
        break;
    case Plot::HalfContour:
        setAccessibleDescription(QStringLiteral("Demi-varnel de %1, tracé en bleu").arg(count));
        break;
    case Plot::WholeContour:
        setAccessibleDescription(QStringLiteral("Varnel entier de %1, tracé en rouge").arg(count));
        break;
    }
}

} // namespace window
