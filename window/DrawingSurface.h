// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

#include <vector>

namespace window {

// A framed rectangle with a light-yellow background and user coordinates, on which segments are
// drawn. What is drawn is kept, so it survives covering and is drawn again sharp at whatever
// resolution the screen has.
class DrawingSurface : public QFrame
{
    Q_OBJECT

public:
    explicit DrawingSurface(QWidget* parent = nullptr);

    // left, top: the user coordinates of the drawing area's top-left corner; a negative height
    // makes ordinates grow upwards.
    void setUserCoordinates(double left, double top, double width, double height);

    void clear();
    // Cleared, then the abscissa axis drawn, and the ordinate axis from top to bottom, in black.
    void clearWithAxes(float ordinateTop, float ordinateBottom);
    void segment(float x1, float y1, float x2, float y2, const QColor& colour);

    int segmentCount() const { return int(segments_.size()); }

    enum class Plot
    {
        Empty,
        Axes,
        HalfContour,
        WholeContour
    };
    // What a screen reader says the plot shows.
    void describe(Plot plot, int points = 0);
    // The drawing area as it stands, at the given device pixel ratio.
    QImage render(qreal devicePixelRatio = 1.0) const;

    static const QColor kBackground;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Segment
    {
        QLineF line; // in pixels of the drawing area
        QColor colour;
    };
    void drawOn(QImage& image, const Segment& segment) const;

    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    std::vector<Segment> segments_;
    mutable QImage cache_;
};

} // namespace window
