// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/FileWrite.h"
#include "contour/Folder.h"
#include "contour/Message.h"
#include "contour/Title.h"
#include "contour/WorkingState.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace contour {

// What became of one half-contour file.
struct Conversion
{
    QString input;
    QString output;                 // the whole-contour file, once its name is known
    int points = 0;                 // written, when it was
    std::optional<Message> refusal; // the message the window would show, when it was refused
    QString note;                   // written, but the save could not tidy something away
    bool inPlace = false; // written over in place: a kill meanwhile may have left it half-written
};

// Takes half-contour files through load, generation and save, as the window does, without a
// window: the same reader, refusals, title check, construction, proposed name and writer. The
// whole contour goes into the output folder, or into the input's own folder when there is none.
// Within one run, no output is written twice and no input is written over: such a file is
// refused with a message naming both. Saves are confirmed a group at a time (WriteGroup), so that
// a run goes at the disk's speed: a conversion is told once its file is confirmed.
class BatchConversion
{
public:
    BatchConversion(const QStringList& inputs, const QString& outputFolder, const QLocale& locale);
    ~BatchConversion();

    // Converts the next input; the inputs are taken in the order given. Returns the conversions
    // now told, in that order: none while the file waits for its group's confirmation.
    bool atEnd() const { return next_ >= inputs_.size(); }
    std::vector<Conversion> convertNext();
    // Confirms what is still waiting; the conversions then told.
    std::vector<Conversion> finish();
    // Stops, when the program is asked to end: the group being confirmed is finished, and the
    // conversions still waiting for theirs are dropped, their outputs left as they were. The
    // conversions then told, those dropped left out.
    std::vector<Conversion> stop();
    // The folder whose medium has gone since a file of it was refused (a stick pulled out, a
    // share lost), and why: the run stops there rather than refuse every file left.
    struct Gone
    {
        QString folder;
        QString reason;
    };
    std::optional<Gone> mediumGone() const { return gone_; }

private:
    // Why the output, known by its key and by its name's in its folder (compared as that folder
    // compares names), may not be written for that input, if it may not.
    std::optional<Message> collision(const FileKey& key, const FileKey& nameKey, bool folds,
                                     const QString& output, const QString& input) const;
    // The group's results given to their conversions, in the order it holds them.
    void takeResults(const std::vector<WriteResult>& results);
    void takeResult(const WriteResult& result);
    // The conversions told so far that no conversion before them still waits for its group.
    std::vector<Conversion> toldInOrder();
    // After a refusal: whether the medium of the folder has gone.
    void checkMedium(const QString& folder);
    // Once a medium has gone: whether the folder's has gone too.
    bool goneToo(const QString& folder);

    QStringList inputs_;
    qsizetype next_ = 0;
    QString outputFolder_;
    QLocale locale_;
    DimensionsReader dimensions_{locale_};
    // One working state for the run, as the window has one: each load and generation overwrites
    // what it uses.
    std::unique_ptr<WorkingState> state_ = std::make_unique<WorkingState>();
    Folders folders_; // each folder of the run opened once
    QHash<FileKey, QString> inputsByKey_;
    QHash<FileKey, QString> inputsByName_;       // names as they are
    QHash<FileKey, QString> inputsByFoldedName_; // names without regard to case
    QHash<FileKey, QString> writtenByKey_;       // output key → the input it came from
    QHash<FileKey, QString> writtenByName_;      // output name key → the input it came from
    std::optional<Gone> gone_;
    QHash<QString, bool> goneFolders_; // asked since, folder → whether its medium had gone too
    WriteGroup group_;
    std::deque<Conversion> told_;   // in input order; those in the group have no result yet
    qsizetype firstTold_ = 0;       // the number, in the run, of told_'s first conversion
    std::deque<qsizetype> inGroup_; // numbers of those in the group, in the order it holds them
    QSet<qsizetype> dropped_;       // numbers of those with a result but never to be told
};

} // namespace contour
