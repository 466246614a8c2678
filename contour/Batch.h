// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "contour/Message.h"
#include "contour/WorkingState.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace contour {

// What became of one half-contour file.
struct Conversion
{
    QString input;
    QString output;                 // the whole-contour file, once its name is known
    int points = 0;                 // written, when it was
    std::optional<Message> refusal; // the message the window would show, when it was refused
};

// Takes half-contour files through load, generation and save, as the window does, without a
// window: the same reader, refusals, title check, construction, proposed name and writer. The
// whole contour goes into the output folder, or into the input's own folder when there is none.
// Within one run, no output is written twice and no input is written over: such a file is
// refused with a message naming both.
class BatchConversion
{
public:
    BatchConversion(const QStringList& inputs, const QString& outputFolder, const QLocale& locale);

    // Converts the next input; the inputs are taken in the order given.
    bool atEnd() const { return next_ >= inputs_.size(); }
    Conversion convertNext();

private:
    std::optional<Message> collision(const QString& output, const QString& input) const;

    QStringList inputs_;
    qsizetype next_ = 0;
    QString outputFolder_;
    QLocale locale_;
    // One working state for the run, as the window has one: each load and generation overwrites
    // what it uses.
    std::unique_ptr<WorkingState> state_ = std::make_unique<WorkingState>();
    QHash<QString, QString> inputsByIdentity_;
    QHash<QString, QString> writtenByIdentity_; // output identity → the input it came from
};

} // namespace contour
