// SPDX-License-Identifier: GPL-3.0-or-later

#include "contour/Batch.h"

#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/Title.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace contour {

namespace {

// What makes two names one file: device and inode where the system has them (links, "." and ".."
// included), else the canonical path; for a file not there yet, its folder's canonical path.
QString identity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
#endif
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return QFileInfo(file.absolutePath()).canonicalFilePath() + u'/' + file.fileName();
}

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
    for (const QString& input : inputs_)
        inputsByIdentity_.insert(identity(input), input);
}

Conversion BatchConversion::convertNext()
{
    Conversion done;
    done.input = inputs_.at(next_++);
    WorkingState* const state = state_.get();
    state->Fichier_In = done.input;

    const HalfContourRead read = readHalfContour(state->Fichier_In);
    storeHalfContour(*state, read, {});
    if (!read.accepted()) {
        done.refusal = *read.refusal;
        return done;
    }
    const auto origin = usableOrigin(*state);
    if (!origin.ok()) {
        done.refusal = origin.refusal();
        return done;
    }
    const auto dimensions = readDimensions(state->Commentaire_In, locale_);
    if (!dimensions.ok()) {
        done.refusal = dimensions.refusal();
        return done;
    }
    buildWholeContour(*state, origin.value());
    const QString name = rewriteTitle(*state, dimensions.value());

    const QString folder = outputFolder_.isEmpty() ? QFileInfo(done.input).path() : outputFolder_;
    done.output = joinedPath(folder, name);
    if (auto refused = collision(done.output, done.input)) {
        done.refusal = std::move(refused);
        return done;
    }
    const Message saved = saveWholeContour(*state, folder, name, locale_);
    done.output = state->Fichier_Out;
    if (saved.style != MessageStyle::Plain) {
        done.refusal = saved;
        return done;
    }
    done.points = state->Nb_Out;
    writtenByIdentity_.insert(identity(done.output), done.input);
    return done;
}

std::optional<Message> BatchConversion::collision(const QString& output, const QString& input) const
{
    const QString target = identity(output);
    const auto refuse = [&output](const QString& reason) {
        return critical(
            QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2").arg(output, reason),
            QStringLiteral("Sauvegarde impossible"));
    };
    if (const auto earlier = writtenByIdentity_.constFind(target);
        earlier != writtenByIdentity_.cend())
        return refuse(QStringLiteral("il vient d'être écrit pour « %1 », converti plus tôt, "
                                     "et « %2 » l'aurait remplacé.")
                          .arg(native(*earlier), native(input)));
    if (const auto source = inputsByIdentity_.constFind(target); source != inputsByIdentity_.cend())
        return refuse(QStringLiteral("c'est « %1 », un des fichiers à convertir, que « %2 » "
                                     "aurait remplacé.")
                          .arg(native(*source), native(input)));
    return std::nullopt;
}

} // namespace contour
