#include "contour/DatWriter.h"

#include "contour/NumberText.h"
#include "contour/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cerrno>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace contour {

QByteArray wholeContourBytes(const WorkingState& state, const QLocale& locale)
{
    QByteArray bytes = state.Commentaire_Out.toUtf8();
    bytes += "\r\n";
    const qint16 count = state.Nb_Out;
    bytes.reserve(bytes.size() + count * 32);
    const PointLineWriter lines(locale);
    for (qint16 i = 1; i <= count; ++i)
        lines.append(bytes, state.X_Out[i], state.Y_Out[i]);
    return bytes;
}

namespace {

// Causes that can be seen before writing, told in French. A target that exists but is not a
// regular file is never handed to QSaveFile: it would rename its temporary file over a device.
std::optional<QString> obstacle(const QString& path, const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("aucun nom de fichier n'est donné.");
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("ce nom est celui d'un dossier.");
    if (target.exists() && !target.isFile())
        return QStringLiteral("ce n'est pas un fichier ordinaire.");
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("le dossier « %1 » n'existe pas.")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("« %1 » n'est pas un dossier.")
            .arg(QDir::toNativeSeparators(folder.filePath()));
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK) != 0)
        return QStringLiteral("impossible d'écrire dans le dossier « %1 » : %2.")
            .arg(QDir::toNativeSeparators(folder.filePath()), systemReason(errno));
    if (target.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("le fichier existant ne peut pas être remplacé : %1.")
            .arg(systemReason(errno));
#endif
    return std::nullopt;
}

} // namespace

Message saveWholeContour(WorkingState& state, const QString& folderPath, const QString& fileName,
                         const QLocale& locale)
{
    state.Fichier_Out = folderPath + QDir::separator() + fileName;
    const auto failed = [&](const QString& reason) {
        return critical(QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2")
                            .arg(state.Fichier_Out, reason),
                        QStringLiteral("Sauvegarde impossible"));
    };
    if (const auto reason = obstacle(state.Fichier_Out, fileName))
        return failed(*reason);

    const QByteArray bytes = wholeContourBytes(state, locale);
    QSaveFile file(state.Fichier_Out);
    // The system's error number, when the failing call left one, says why in French.
    const auto why = [&file] {
        const int error = errno;
        if (error != 0)
            return systemReason(error) + u'.';
        if (file.error() != QFileDevice::NoError)
            return file.errorString() + u'.';
        return u"l'écriture est restée incomplète."_qs;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(why());
    errno = 0;
    // A write cut short (a full disk, a file-size limit) may show only when the data is flushed:
    // the size on disk is checked before the earlier file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size() ||
        !file.commit()) {
        const QString reason = why();
        file.cancelWriting();
        return failed(reason);
    }
    return {u"Sauvegarde de "_qs + NumText(state.Nb_Out) + u" points effectuée"_qs,
            state.Fichier_Out, MessageStyle::Plain};
}

} // namespace contour
