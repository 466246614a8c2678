// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Batch.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/FileIdentity.h"
#include "contour/SystemError.h"
#include "contour/Title.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace contour {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

BatchConversion::BatchConversion(const QStringList& inputs, const QString& outputFolder,
                                 const QLocale& locale)
    : inputs_(inputs),
      outputFolder_(outputFolder.isEmpty() ? QString() : QDir::cleanPath(outputFolder)),
      locale_(locale)
{
    for (const QString& input : inputs_) {
        inputsByIdentity_.insert(fileIdentity(input), input);
        inputsByName_.insert(nameIdentity(input, false), input);
        inputsByFoldedName_.insert(nameIdentity(input, true), input);
    }
}

bool BatchConversion::foldsCaseIn(const QString& folder)
{
    const auto known = folding_.constFind(folder);
    if (known != folding_.cend())
        return *known;
    const bool folds = foldsCase(folder);
    folding_.insert(folder, folds);
    return folds;
}

BatchConversion::~BatchConversion() = default;

std::vector<Conversion> BatchConversion::convertNext()
{
    Conversion& done = told_.emplace_back();
    done.input = inputs_.at(next_++);
    WorkingState* const state = state_.get();
    state->Fichier_In = done.input;

    const HalfContourRead read = readHalfContour(state->Fichier_In);
    storeHalfContour(*state, read, {});
    if (!read.accepted()) {
        done.refusal = *read.refusal;
        checkMedium(QFileInfo(done.input).absolutePath());
        return settled();
    }
    const auto origin = usableOrigin(*state);
    if (!origin.ok()) {
        done.refusal = origin.refusal();
        return settled();
    }
    const auto dimensions = readDimensions(state->Commentaire_In, locale_);
    if (!dimensions.ok()) {
        done.refusal = dimensions.refusal();
        return settled();
    }
    buildWholeContour(*state, origin.value());
    const QString name = rewriteTitle(*state, dimensions.value());

    const QString folder = outputFolder_.isEmpty() ? QFileInfo(done.input).path() : outputFolder_;
    done.output = joinedPath(folder, name);
    const QString outputIdentity = fileIdentity(done.output);
    // A stick, an NTFS disk or a share may take « Varnel entier 12 x 180.dat » for the input
    // « VARNEL ENTIER 12 X 180.DAT »: names are compared as the folder compares them.
    const bool folds = foldsCaseIn(folder);
    const QString nameKey = nameIdentity(done.output, folds);
    if (auto refused = collision(outputIdentity, nameKey, folds, done.output, done.input)) {
        done.refusal = std::move(refused);
        return settled();
    }
    if (auto refused = prepareSave(*state, folder, name)) {
        done.output = state->Fichier_Out;
        done.refusal = std::move(refused);
        checkMedium(folder);
        return settled();
    }
    done.output = state->Fichier_Out;
    done.points = state->Nb_Out;
    // Known by its name until it is written, then by what it has become.
    writtenByIdentity_.insert(outputIdentity, done.input);
    writtenByName_.insert(nameKey, done.input);
    group_.add(done.output, wholeContourBytes(*state, locale_));
    inGroup_.push_back(firstTold_ + qsizetype(told_.size()) - 1);
    settle(group_.takeReady());
    return settled();
}

std::vector<Conversion> BatchConversion::finish()
{
    settle(group_.finish());
    return settled();
}

std::vector<Conversion> BatchConversion::stop()
{
    for (const std::optional<WriteResult>& result : group_.stop()) {
        if (result) {
            settleOne(*result);
        } else {
            dropped_.insert(inGroup_.front());
            inGroup_.pop_front();
        }
    }
    return settled();
}

// The group's results, given to its conversions in the order it holds them.
void BatchConversion::settle(const std::vector<WriteResult>& results)
{
    for (const WriteResult& result : results)
        settleOne(result);
}

void BatchConversion::settleOne(const WriteResult& result)
{
    const qsizetype number = inGroup_.front();
    Conversion& done = told_.at(std::size_t(number - firstTold_));
    inGroup_.pop_front();
    if (result.newContentsInPlace())
        writtenByIdentity_.insert(fileIdentity(done.output), done.input);
    if (result.outcome == WriteResult::Outcome::Written) {
        done.note = result.reason;
        done.inPlace = result.inPlace;
        return;
    }
    const QString folder = QFileInfo(done.output).absolutePath();
    // Once its medium has gone, the rest of a group refused with it are files not converted,
    // counted in the one line that says so; a file written over in place and left torn is still
    // named.
    if (gone_ && !result.inPlace && goneToo(folder)) {
        dropped_.insert(number);
        return;
    }
    done.refusal = saveMessage(done.output, qint16(done.points), result);
    done.points = 0;
    checkMedium(folder);
}

bool BatchConversion::goneToo(const QString& folder)
{
    if (folder == gone_->folder)
        return true;
    // Another folder, perhaps on the same medium (the inputs' folder went first): asked once.
    const auto known = goneFolders_.constFind(folder);
    if (known != goneFolders_.cend())
        return *known;
    const bool gone = contour::mediumGone(folder).has_value();
    goneFolders_.insert(folder, gone);
    return gone;
}

void BatchConversion::checkMedium(const QString& folder)
{
    if (gone_)
        return;
    if (auto reason = contour::mediumGone(folder))
        gone_ = Gone{QFileInfo(folder).absoluteFilePath(), *reason};
}

// The conversions told so far that no conversion before them still waits for its group.
std::vector<Conversion> BatchConversion::settled()
{
    const qsizetype end =
        inGroup_.empty() ? firstTold_ + qsizetype(told_.size()) : inGroup_.front();
    std::vector<Conversion> told;
    while (firstTold_ < end) {
        if (!dropped_.remove(firstTold_))
            told.push_back(std::move(told_.front()));
        told_.pop_front();
        ++firstTold_;
    }
    return told;
}

std::optional<Message> BatchConversion::collision(const QString& target, const QString& nameKey,
                                                  bool folds, const QString& output,
                                                  const QString& input) const
{
    const auto refuse = [&output](const QString& reason) {
        return saveMessage(output, 0, WriteResult::refused(reason));
    };
    const auto found = [](const QHash<QString, QString>& in, const QString& key) {
        const auto at = in.constFind(key);
        return at == in.cend() ? std::optional<QString>() : std::optional<QString>(*at);
    };
    if (const auto earlier = found(writtenByIdentity_, target)
                                 .value_or(found(writtenByName_, nameKey).value_or(QString()));
        !earlier.isEmpty())
        return refuse(QStringLiteral("il vient d'être écrit pour « %1 », converti plus tôt, "
                                     "et « %2 » l'aurait remplacé.")
                          .arg(native(earlier), native(input)));
    const QHash<QString, QString>& names = folds ? inputsByFoldedName_ : inputsByName_;
    if (const auto source =
            found(inputsByIdentity_, target).value_or(found(names, nameKey).value_or(QString()));
        !source.isEmpty())
        return refuse(QStringLiteral("c'est « %1 », un des fichiers à convertir, que « %2 » "
                                     "aurait remplacé.")
                          .arg(native(source), native(input)));
    return std::nullopt;
}

} // namespace contour
