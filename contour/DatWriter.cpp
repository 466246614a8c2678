// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/DatWriter.h"

#include "contour/FileWrite.h"
#include "contour/NumberText.h"
#include "contour/SystemName.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <initializer_list>
#include <optional>

using namespace Qt::StringLiterals;

namespace contour {

// Turns the whole contour into file bytes, judges a proposed output name and path before anything
// is written, and words the outcome of a save as the message to show. saveWholeContour chains
// them: prepareSave sets Fichier_Out and refuses what the name or the folders reveal, then the
// bytes of wholeContourBytes go to writeKeepingIdentity, and saveMessage turns either result into
// a Message. The comment line ends in CR LF; each point line is written by PointLineWriter for the
// given locale.
QByteArray wholeContourBytes(const WorkingState& state, const QLocale& locale)
{
    QByteArray bytes = state.Commentaire_Out.toUtf8();
    bytes += "\r\n";
    const qint16 count = state.Nb_Out;
    const PointLineWriter lines(locale);
    // Lines are written straight into the bytes, which grow when a line might not fit.
    qsizetype used = bytes.size();
    // A first guess of 24 bytes a point plus one line's room; the check below doubles the buffer
    // whenever less than kLineRoom is left, so a write never runs past the end, and truncate drops
    // the slack.
    bytes.resize(used + count * 24 + PointLineWriter::kLineRoom);
    for (qint16 i = 1; i <= count; ++i) {
        if (bytes.size() - used < PointLineWriter::kLineRoom)
            bytes.resize(bytes.size() * 2 + PointLineWriter::kLineRoom);
        // write returns the end of the line it wrote; it is kept as an offset because a resize may
        // move the bytes.
        used = lines.write(bytes.data() + used, state.X_Out[i], state.Y_Out[i]) - bytes.data();
    }
    bytes.truncate(used);
    return bytes;
}

std::optional<QString> windowsNameProblem(const QString& fileName)
{
    static constexpr QStringView kForbidden = u"<>:\"/\\|?*";
    for (const QChar c : fileName) {
        // Any code point below 32 is refused along with the listed characters.
        if (kForbidden.contains(c) || c.unicode() < 32)
            return QStringLiteral("un nom de fichier ne peut contenir ni caractère de contrôle ni "
                                  "aucun de < > : \" / \\ | ? * sous Windows.");
    }
    if (fileName.endsWith(u'.') || fileName.endsWith(u' '))
        return QStringLiteral("un nom de fichier ne peut pas finir par un point ou une espace "
                              "sous Windows.");
    // Windows keeps these names for devices, whatever follows a dot: « CON.dat » is the console.
    const qsizetype dot = fileName.indexOf(u'.');
    // The base is the text before the first dot, with trailing spaces dropped: « com1 .dat » gives
    // « COM1 », refused as reserved.
    QStringView base = dot < 0 ? QStringView(fileName) : QStringView(fileName).first(dot);
    while (base.endsWith(u' '))
        base.chop(1);
    // Every reserved name is 3 to 7 characters long, so other lengths need no lookup.
    if (base.size() < 3 || base.size() > 7) // CON, COM1, CONIN$, CONOUT$ and the others
        return std::nullopt;
    static const QStringList kReserved = [] {
        QStringList names{u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s, u"CONIN$"_s, u"CONOUT$"_s};
        for (const QString& digit : {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s,
                                     u"8"_s, u"9"_s, u"¹"_s, u"²"_s, u"³"_s})
            names << u"COM"_s + digit << u"LPT"_s + digit;
        return names;
    }();
    if (kReserved.contains(base, Qt::CaseInsensitive))
        return QStringLiteral("« %1 » est un nom que Windows réserve à un périphérique.")
            .arg(base.toString().toUpper());
    return std::nullopt;
}

namespace {

// Causes that can be seen from the name alone, told in French.
std::optional<QString> nameObstacle(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("aucun nom de fichier n'est donné.");
    // Held to on every system: a file saved on a USB stick, an NTFS disk or a share under a name
    // Windows cannot open is lost to whoever opens it there.
    return windowsNameProblem(fileName);
}

QString isAFolder()
{
    return QStringLiteral("ce nom est celui d'un dossier.");
}

// Causes that can be seen from the names and what they lead to, told in French.
std::optional<QString> obstacle(const QString& path, const QString& fileName)
{
    if (auto problem = nameObstacle(fileName))
        return problem;
    // An existing folder under the full path is refused before its parent folder is looked at.
    if (pathKind(path) == PathKind::Folder)
        return isAFolder();
    const QString folder = absoluteFolder(path);
    switch (pathKind(folder)) {
    case PathKind::Missing:
        return QStringLiteral("le dossier « %1 » n'existe pas.")
            .arg(QDir::toNativeSeparators(folder));
    case PathKind::Other:
        return QStringLiteral("« %1 » n'est pas un dossier.").arg(QDir::toNativeSeparators(folder));
    case PathKind::Folder:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<Message> prepareSave(WorkingState& state, const QString& folderPath,
                                   const QString& fileName)
{
    state.Fichier_Out = joinedPath(folderPath, fileName);
    if (const auto reason = obstacle(state.Fichier_Out, fileName))
        return saveMessage(state.Fichier_Out, state.Nb_Out, WriteResult::refused(*reason));
    return std::nullopt;
}

// The caller says whether the name is a folder; only the name is judged, and the parent folder is
// not looked at.
std::optional<Message> prepareSave(WorkingState& state, const QString& folderPath,
                                   const QString& fileName, bool nameIsAFolder)
{
    state.Fichier_Out = joinedPath(folderPath, fileName);
    std::optional<QString> reason = nameObstacle(fileName);
    if (!reason && nameIsAFolder)
        reason = isAFolder();
    if (reason)
        return saveMessage(state.Fichier_Out, state.Nb_Out, WriteResult::refused(*reason));
    return std::nullopt;
}

Message saveMessage(const QString& file, qint16 points, const WriteResult& result)
{
    switch (result.outcome) {
    case WriteResult::Outcome::Written: {
        // A written save names its point count; a non-empty reason is a note added on a second
        // line, not a failure.
        QString text = u"Sauvegarde de "_s + NumText(points) + u" points effectuée"_s;
        if (!result.reason.isEmpty()) // what the save could not tidy away
            text += u'\n' + result.reason;
        return {text, file, MessageStyle::Plain};
    }
    case WriteResult::Outcome::Unconfirmed:
        // Written but not confirmed: shown as critical under its own title, asking for a check or
        // a new save.
        return critical(QStringLiteral("Le fichier « %1 » est écrit, mais %2 Vérifiez-le, ou "
                                       "sauvez-le à nouveau.")
                            .arg(file, result.reason),
                        QString::fromUtf16(kUnconfirmedSaveTitle));
    case WriteResult::Outcome::Refused:
        break;
    }
    return critical(
        QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2").arg(file, result.reason),
        QStringLiteral("Sauvegarde impossible"));
}

Message saveWholeContour(WorkingState& state, const QString& folderPath, const QString& fileName,
                         const QLocale& locale, const std::function<void()>& whileWaiting,
                         SaveGate* gate)
{
    // A refusal is returned before any byte is built or written; Fichier_Out is already set either
    // way.
    if (auto refusal = prepareSave(state, folderPath, fileName))
        return *refusal;
    return saveMessage(state.Fichier_Out, state.Nb_Out,
                       writeKeepingIdentity(state.Fichier_Out, wholeContourBytes(state, locale),
                                            whileWaiting, gate));
}

} // namespace contour
