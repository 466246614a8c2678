// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/FileWrite.h"

#include "contour/FileWrite_p.h"
#include "contour/Mounts.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace contour {

namespace detail {

// Gives ".varnel-", the process number, a dash, sixteen lowercase hexadecimal digits from a 64-bit
// system random number (zero-padded, so the length never varies), a dot and the kind; process 42
// with kind "tmp" gives ".varnel-42-" followed by those digits and ".tmp".
QString ownName(qint64 process, const QString& kind)
{
    return QStringLiteral(".varnel-%1-%2.%3")
        .arg(process)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'))
        .arg(kind);
}

QString besideName(const QString& folder, qint64 process, const QString& kind)
{
    return folder + u'/' + ownName(process, kind);
}

bool isLeftoverName(QStringView name)
{
    if (!name.startsWith(u".varnel-") || !name.endsWith(u".tmp"))
        return false;
    // 8 is the length of ".varnel-" and 12 adds the 4 of ".tmp"; the two cannot overlap, so a
    // matching name has at least 12 characters. ".varnel-42-0a.tmp" leaves "42-0a".
    const QStringView middle = name.sliced(8, name.size() - 12);
    const qsizetype dash = middle.indexOf(u'-');
    // The first dash must have digits before it and something after it; a second dash lands in the
    // random part and fails the hexadecimal test.
    if (dash <= 0 || dash == middle.size() - 1)
        return false;
    const auto all = [](QStringView part, auto test) {
        return std::all_of(part.begin(), part.end(), test);
    };
    // The process, then a random part in hexadecimal (a counter, in names earlier versions left).
    return all(middle.first(dash), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
           all(middle.sliced(dash + 1),
               [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString notRegular()
{
    return QStringLiteral("ce n'est pas un fichier ordinaire.");
}

QString cannotLook(const QString& reason)
{
    return QStringLiteral("impossible de savoir s'il existe déjà : %1.").arg(reason);
}

QString folderRefused(const QString& folder, const QString& reason)
{
    return QStringLiteral("impossible d'écrire dans le dossier « %1 » : %2.")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString existingRefused(const QString& reason)
{
    return QStringLiteral("le fichier existant ne peut pas être remplacé : %1.").arg(reason);
}

QString notConfirmed(const QString& reason)
{
    return QStringLiteral("le système n'a pas confirmé l'écriture du nouveau contenu : %1.")
        .arg(reason);
}

QString placedNotConfirmed(const QString& reason)
{
    return QStringLiteral("le système n'a pas confirmé la sauvegarde : %1.").arg(reason);
}

// The reason is given without its full stop, since this sentence continues it after " ; ".
QString incomplete(const QString& reason)
{
    return QStringLiteral("%1 ; le fichier, écrit sur place, peut être incomplet.").arg(reason);
}

// The reason keeps its own full stop, and the leftover's sentence follows it after a space.
QString withLeftover(const QString& reason, const QString& leftover, const QString& why)
{
    return QStringLiteral("%1 Le fichier temporaire « %2 » n'a pas pu être supprimé : %3.")
        .arg(reason, QDir::toNativeSeparators(leftover), why);
}

QString abandoned()
{
    return QStringLiteral("la sauvegarde a été abandonnée avant de toucher au fichier.");
}

} // namespace detail

WriteResult writeKeepingIdentity(const QString& path, const QByteArray& bytes,
                                 const std::function<void()>& whileWaiting, SaveGate* gate)
{
    refuseFileSizeSignal();
    // writeFile expects links already followed, so the path is resolved to the file it leads to
    // first.
    return detail::writeFile(PathWalk::toFile(path), bytes, whileWaiting, gate);
}

bool SaveGate::enter()
{
    // Only the first of enter and giveUp moves the state away from Writing; a repeated enter still
    // answers true, and an enter after a give-up answers false.
    int expected = Writing;
    return state_.compare_exchange_strong(expected, Changing) || expected == Changing;
}

bool SaveGate::giveUp()
{
    // False only when enter got there first and the file may already be changing.
    int expected = Writing;
    return state_.compare_exchange_strong(expected, GivenUp) || expected == GivenUp;
}

} // namespace contour
