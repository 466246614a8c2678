// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/CaptionFit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <cmath>

namespace window {

namespace {

// QLineEdit keeps this much room on each side of its text, and one pixel for the cursor.
constexpr int kLineEditMargin = 2;
// Sizes are tried down to this many points, in half points.
constexpr qreal kSmallestPointSize = 6;

int ceiling(qreal value)
{
    return int(std::ceil(value - 1e-6));
}

bool fits(const QLabel* label, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // A framed label keeps half an 'x' of room before its text, as QLabel does.
    const int indent = label->indent() >= 0      ? label->indent()
                       : label->frameWidth() > 0 ? ceiling(metrics.horizontalAdvance(u'x') / 2)
                                                 : 0;
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    // A pixel to spare: the ink of the last glyph may reach past its advance.
    return ceiling(metrics.horizontalAdvance(label->text())) + indent + 1 <= room.width() &&
           ceiling(metrics.height()) <= room.height();
}

bool fits(const QPushButton* button, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QStyleOptionButton option;
    option.initFrom(button);
    option.fontMetrics = QFontMetrics(font);
    option.text = button->text();
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // What the style adds around the text, as QPushButton::sizeHint() asks it.
    const QSize text(ceiling(metrics.horizontalAdvance(button->text())), ceiling(metrics.height()));
    const QSize needed =
        button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return needed.width() <= button->width() && text.height() <= contents.height();
}

bool fits(const QLineEdit* edit, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return ceiling(metrics.horizontalAdvance(edit->text())) + 2 * kLineEditMargin + 1 <=
               contents.width() &&
           ceiling(metrics.height()) <= contents.height();
}

} // namespace

QStringList captionsCutOff(const QWidget* window, const QFont& font)
{
    QStringList cut;
    for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bool whole = true;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            whole = label->text().isEmpty() || fits(label, font);
        else if (const auto* button = qobject_cast<const QPushButton*>(control))
            whole = fits(button, font);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            whole = fits(edit, font);
        if (!whole)
            cut << control->objectName();
    }
    return cut;
}

QFont fontFittingCaptions(const QWidget* window, const QFont& preferred)
{
    // Every property is the window's own from now on, the family included.
    QFont font = preferred;
    font.setResolveMask(QFont::AllPropertiesResolved);
    if (preferred.pointSizeF() > 0) {
        for (qreal size = preferred.pointSizeF(); size >= kSmallestPointSize;
             size = std::ceil(size * 2 - 1) / 2) {
            font.setPointSizeF(size);
            if (captionsCutOff(window, font).isEmpty())
                return font;
        }
        font.setPointSizeF(kSmallestPointSize);
        return font;
    }
    // A font given in pixels goes down pixel by pixel.
    const int smallest = 8;
    for (int size = preferred.pixelSize(); size >= smallest; --size) {
        font.setPixelSize(size);
        if (captionsCutOff(window, font).isEmpty())
            return font;
    }
    font.setPixelSize(smallest);
    return font;
}

} // namespace window
