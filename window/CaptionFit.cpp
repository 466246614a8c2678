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

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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

// What a control's fixed text needs at a font, against the room its box gives it: the text's
// own width and height, which grow with the font's size, and what its box keeps around the text
// (a label's indent, a button's bevel, a text box's margins), which does not.
struct Need
{
    qreal textWidth = 0;
    qreal textHeight = 0;
    int around = 0;
    int roomWidth = 0;
    int roomHeight = 0;

    bool fits() const
    {
        // A pixel to spare: the ink of the last glyph may reach past its advance.
        return ceiling(textWidth) + around + 1 <= roomWidth && ceiling(textHeight) <= roomHeight;
    }
    // The largest factor the font's size may be multiplied by, the text still whole.
    qreal room() const
    {
        const qreal across = textWidth > 0 ? (roomWidth - around - 1) / textWidth : 1e9;
        const qreal down = textHeight > 0 ? roomHeight / textHeight : 1e9;
        return std::min(across, down);
    }
};

std::optional<Need> needOf(const QWidget* control, const QFont& font)
{
    const QFontMetricsF metrics(font);
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty())
            return std::nullopt;
        // A framed label keeps half an 'x' of room before its text, as QLabel does.
        const int indent = label->indent() >= 0      ? label->indent()
                           : label->frameWidth() > 0 ? ceiling(metrics.horizontalAdvance(u'x') / 2)
                                                     : 0;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        return Need{metrics.horizontalAdvance(label->text()), metrics.height(), indent,
                    room.width(), room.height()};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.fontMetrics = QFontMetrics(font);
        option.text = button->text();
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        // What the style adds around the text, as QPushButton::sizeHint() asks it.
        const qreal width = metrics.horizontalAdvance(button->text());
        const QSize text(ceiling(width), ceiling(metrics.height()));
        const QSize needed =
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The style's bevel, less the pixel Need keeps to spare.
        return Need{width, metrics.height(), needed.width() - text.width() - 1, button->width(),
                    contents.height()};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame()
                ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                : 0;
        const QRect contents =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return Need{metrics.horizontalAdvance(edit->text()), metrics.height(), 2 * kLineEditMargin,
                    contents.width(), contents.height()};
    }
    return std::nullopt;
}

// What every control with a fixed text needs at a font: one measurement of the window.
std::vector<std::pair<const QWidget*, Need>> needs(const QWidget* window, const QFont& font)
{
    std::vector<std::pair<const QWidget*, Need>> all;
    for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (const auto need = needOf(control, font))
            all.emplace_back(control, *need);
    }
    return all;
}

bool allFit(const std::vector<std::pair<const QWidget*, Need>>& all)
{
    return std::all_of(all.begin(), all.end(), [](const auto& need) { return need.second.fits(); });
}

} // namespace

QStringList captionsCutOff(const QWidget* window, const QFont& font)
{
    QStringList cut;
    for (const auto& [control, need] : needs(window, font)) {
        if (!need.fits())
            cut << control->objectName();
    }
    return cut;
}

// Two measurements of the window at most: at the preferred size, and, where a text does not fit,
// at the size its room allows (the texts grow with the size, what their boxes keep around them
// does not), rounded down to a half point or a pixel. Only where hinting makes that size a shade
// too wide does it go down further, a step at a time.
QFont fontFittingCaptions(const QWidget* window, const QFont& preferred)
{
    // Every property is the window's own from now on, the family included.
    QFont font = preferred;
    font.setResolveMask(QFont::AllPropertiesResolved);
    const auto first = needs(window, font);
    if (allFit(first))
        return font;
    qreal factor = 1;
    for (const auto& [control, need] : first)
        factor = std::min(factor, need.room());
    const bool points = preferred.pointSizeF() > 0;
    const qreal smallest = points ? kSmallestPointSize : 8;
    qreal size = points ? std::floor(preferred.pointSizeF() * factor * 2) / 2
                        : std::floor(preferred.pixelSize() * factor);
    for (size = std::max(size, smallest);; size -= points ? 0.5 : 1) {
        if (points)
            font.setPointSizeF(size);
        else
            font.setPixelSize(int(size));
        if (size <= smallest || allFit(needs(window, font)))
            return font;
    }
}

} // namespace window
