// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Batch.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/Folder.h"
#include "contour/Medium.h"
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

// A path's folder, as named, and its name.
struct Split
{
    QString folder;
    QString name;
};

Split split(const QString& path)
{
    qsizetype slash = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    slash = qMax(slash, path.lastIndexOf(u'\\'));
#endif
    if (slash < 0)
        return {QStringLiteral("."), path};
    return {slash == 0 ? path.first(1) : path.first(slash), path.sliced(slash + 1)};
}

// The keys of a file whose folder cannot be opened: by its path's text alone.
FileKey pathKey(const QString& path)
{
    return {0, 0, QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
}

} // namespace

BatchConversion::BatchConversion(const QStringList& inputs, const QString& outputFolder,
                                 const QLocale& locale)
    : inputs_(inputs),
      outputFolder_(outputFolder.isEmpty() ? QString() : QDir::cleanPath(outputFolder)),
      locale_(locale)
{
    for (const QString& input : inputs_) {
        const Split where = split(input);
        if (const auto folder = folders_.of(where.folder)) {
            inputsByKey_.insert(folder->keyOf(where.name, folder->look(where.name)), input);
            inputsByName_.insert(folder->nameKey(where.name, false), input);
            inputsByFoldedName_.insert(folder->nameKey(where.name, true), input);
        } else {
            inputsByKey_.insert(pathKey(input), input);
        }
    }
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
        return toldInOrder();
    }
    const auto origin = usableOrigin(*state);
    if (!origin.ok()) {
        done.refusal = origin.refusal();
        return toldInOrder();
    }
    const auto dimensions = dimensions_.read(state->Commentaire_In);
    if (!dimensions.ok()) {
        done.refusal = dimensions.refusal();
        return toldInOrder();
    }
    buildWholeContour(*state, origin.value());
    const QString name = rewriteTitle(*state, dimensions.value());

    const QString folderPath = outputFolder_.isEmpty() ? split(done.input).folder : outputFolder_;
    const std::shared_ptr<const Folder> folder = folders_.of(folderPath);
    done.output = joinedPath(folderPath, name);
    // A stick, an NTFS disk or a share may take « Varnel entier 12 x 180.dat » for the input
    // « VARNEL ENTIER 12 X 180.DAT »: names are compared as the folder compares them. One look
    // at the name serves the comparison and the save.
    const Look look = folder ? folder->look(name) : Look{};
    const FileKey key = folder ? folder->keyOf(name, look) : pathKey(done.output);
    const bool folds = folder && folder->foldsCase();
    const FileKey nameKey = folder ? folder->nameKey(name, folds) : pathKey(done.output);
    if (auto refused = collision(key, nameKey, folds, done.output, done.input)) {
        done.refusal = std::move(refused);
        return toldInOrder();
    }
    // What the look found is enough but for a link, which the save follows.
    auto refused = folder && !look.link ? prepareSave(*state, folderPath, name, look.folder)
                                        : prepareSave(*state, folderPath, name);
    done.output = state->Fichier_Out;
    if (refused) {
        done.refusal = std::move(refused);
        checkMedium(folderPath);
        return toldInOrder();
    }
    done.points = state->Nb_Out;
    // Known by its name until it is written, then by what it has become.
    writtenByKey_.insert(key, done.input);
    writtenByName_.insert(nameKey, done.input);
    if (folder)
        group_.add(folder, name, look, wholeContourBytes(*state, locale_));
    else
        group_.add(done.output, wholeContourBytes(*state, locale_));
    inGroup_.push_back(firstTold_ + qsizetype(told_.size()) - 1);
    takeResults(group_.takeReady());
    return toldInOrder();
}

std::vector<Conversion> BatchConversion::finish()
{
    takeResults(group_.finish());
    return toldInOrder();
}

std::vector<Conversion> BatchConversion::stop()
{
    for (const std::optional<WriteResult>& result : group_.stop()) {
        if (result) {
            takeResult(*result);
        } else {
            dropped_.insert(inGroup_.front());
            inGroup_.pop_front();
        }
    }
    return toldInOrder();
}

void BatchConversion::takeResults(const std::vector<WriteResult>& results)
{
    for (const WriteResult& result : results)
        takeResult(result);
}

void BatchConversion::takeResult(const WriteResult& result)
{
    const qsizetype number = inGroup_.front();
    Conversion& done = told_.at(std::size_t(number - firstTold_));
    inGroup_.pop_front();
    if (result.newContentsInPlace()) {
        // What the name has become: told by the save where the system says (Linux).
        FileKey written{result.device, result.index, {}};
        if (written.device == 0 && written.index == 0) {
            const Split where = split(done.output);
            const auto folder = folders_.of(where.folder);
            written =
                folder ? folder->keyOf(where.name, folder->look(where.name)) : pathKey(done.output);
        }
        writtenByKey_.insert(written, done.input);
    }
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

std::vector<Conversion> BatchConversion::toldInOrder()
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

std::optional<Message> BatchConversion::collision(const FileKey& key, const FileKey& nameKey,
                                                  bool folds, const QString& output,
                                                  const QString& input) const
{
    const auto refuse = [&output](const QString& reason) {
        return saveMessage(output, 0, WriteResult::refused(reason));
    };
    const auto found = [](const QHash<FileKey, QString>& in, const FileKey& at) {
        const auto where = in.constFind(at);
        return where == in.cend() ? QString() : *where;
    };
    QString earlier = found(writtenByKey_, key);
    if (earlier.isEmpty())
        earlier = found(writtenByName_, nameKey);
    if (!earlier.isEmpty())
        return refuse(QStringLiteral("il vient d'être écrit pour « %1 », converti plus tôt, "
                                     "et « %2 » l'aurait remplacé.")
                          .arg(native(earlier), native(input)));
    QString source = found(inputsByKey_, key);
    if (source.isEmpty())
        source = found(folds ? inputsByFoldedName_ : inputsByName_, nameKey);
    if (!source.isEmpty())
        return refuse(QStringLiteral("c'est « %1 », un des fichiers à convertir, que « %2 » "
                                     "aurait remplacé.")
                          .arg(native(source), native(input)));
    return std::nullopt;
}

} // namespace contour
