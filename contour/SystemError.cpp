// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/SystemError.h"

#include "contour/SystemName.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace contour {

namespace {

// One wording for a file held by another program, shared by systemReason (EBUSY, ETXTBSY) and
// windowsReason (sharing, lock and replace failures), so that both systems give the same advice.
// It is kept as a char16_t array and turned into a QString at each use.
const char16_t kOpenElsewhere[] =
    u"le fichier est ouvert dans un autre programme ; fermez-le puis recommencez";

} // namespace

// Maps an errno value to a fixed French phrase through one switch, several numbers sharing a
// phrase where the user can do the same about them (EACCES and EPERM both give "accès refusé"). A
// case under #ifdef exists only where the platform's <cerrno> defines that name; elsewhere such a
// number falls to the default. Any number not listed, such as 9999, gives "erreur système n°
// 9999".
QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("il n'existe pas ou plus");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques (boucle)");
    case ENOSPC:
        return QStringLiteral("le disque est plein");
    case EROFS:
        return QStringLiteral("le support est en lecture seule");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie sur le support");
#ifdef ENOMEDIUM
    case ENOMEDIUM:
        return QStringLiteral("aucun support dans le lecteur");
#endif
    case EFBIG:
        return QStringLiteral("le fichier dépasse la taille permise");
    case ENAMETOOLONG:
        return QStringLiteral("le nom est trop long");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    // A busy file and a busy executable are both told as a file open elsewhere, with the advice to
    // close it and retry.
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QString::fromUtf16(kOpenElsewhere);
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("le quota d'espace disque est atteint");
#endif
    case ENXIO:
    case ENODEV:
        return QStringLiteral("le périphérique n'est pas disponible");
    // What USB sticks, disks shared with Windows and network shares answer.
    case ENOTCONN:
        return QStringLiteral("le support n'est plus connecté (retiré, ou partage perdu)");
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("la connexion au partage a été interrompue");
    case ECONNREFUSED:
        return QStringLiteral("le serveur du partage refuse la connexion");
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("le serveur du partage est injoignable");
    case ETIMEDOUT:
        return QStringLiteral("le support ne répond pas (délai dépassé)");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("le partage a changé entre-temps ; recommencez");
#endif
#ifdef EREMOTEIO
    case EREMOTEIO:
        return QStringLiteral("erreur d'entrée-sortie sur le serveur du partage");
#endif
    case EILSEQ:
        return QStringLiteral("ce support n'accepte pas ce nom");
    case EBADMSG:
#ifdef EUCLEAN
    case EUCLEAN:
#endif
        return QStringLiteral("les données du support sont endommagées");
    case EEXIST:
        return QStringLiteral("un fichier de ce nom existe déjà");
    // EINVAL has many causes, so it is told only as a refusal by the medium.
    case EINVAL:
        return QStringLiteral("le support a refusé l'opération");
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("ce support ne permet pas cette opération");
    case EXDEV:
        return QStringLiteral("les deux emplacements sont sur des supports différents");
    case EOVERFLOW:
        return QStringLiteral("le fichier est trop grand pour ce support");
    case EAGAIN:
    case EINTR:
        return QStringLiteral("le système était occupé ; recommencez");
    case ENOMEM:
        return QStringLiteral("la mémoire manque");
    // The number is shown as it is, so that an unusual error can still be told apart.
    default:
        return QStringLiteral("erreur système n° %1").arg(error);
    }
}

#ifdef Q_OS_WIN

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers do not name.
constexpr unsigned long kDiskQuotaExceeded = 1295;

} // namespace

// Does for GetLastError codes what systemReason does for errno, with the same phrases where both
// mean the same, so a message reads alike on either system. kDiskQuotaExceeded can be a case label
// because it is a constexpr. An unlisted code, such as 9999, gives "erreur Windows n° 9999".
QString windowsReason(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("il n'existe pas ou plus");
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return QStringLiteral("accès refusé");
    // Sharing and lock violations, a mapped file, failed replace steps and a delete still pending
    // all come from another holder of the file.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_DELETE_PENDING:
        return QString::fromUtf16(kOpenElsewhere);
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("le support est protégé en écriture");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("le disque est plein");
    // Takes the quota wording used for EDQUOT in systemReason.
    case kDiskQuotaExceeded:
        return QStringLiteral("le quota d'espace disque est atteint");
    case ERROR_NOT_READY:
        return QStringLiteral("le lecteur n'est pas prêt");
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
        return QStringLiteral("le lecteur n'existe pas ou plus");
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_BAD_NET_RESP:
    case ERROR_REM_NOT_LIST:
        return QStringLiteral("le chemin réseau n'est pas ou plus accessible");
    // Names Windows refuses, and a folder where a file name was expected, are told as a name
    // Windows does not allow.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return QStringLiteral("ce nom n'est pas permis par Windows");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("le chemin est trop long");
    case ERROR_FILE_TOO_LARGE:
        return QStringLiteral("le fichier dépasse la taille permise");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("trop de fichiers ouverts");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("un fichier de ce nom existe déjà");
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return QStringLiteral("erreur d'entrée-sortie sur le support");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return QStringLiteral("la mémoire manque");
    default:
        return QStringLiteral("erreur Windows n° %1").arg(error);
    }
}

// The path is made absolute and cleaned before the prefix is added, because Win32 does not resolve
// "." and ".." in the "\\?\" form. For example, "C:/data/../a.dat" becomes "C:\a.dat" and then
// "\\?\C:\a.dat".
std::wstring win32Path(const QString& path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A path already in the "\\?\" form is returned as it is, so it never gets a second prefix.
    if (native.startsWith(u"\\\\?\\"))
        return native.toStdWString();
    // A share path drops its two leading backslashes: "\\srv\share\f" becomes
    // "\\?\UNC\srv\share\f".
    if (native.startsWith(u"\\\\"))
        native = u"\\\\?\\UNC\\"_s + native.sliced(2);
    else
        native.prepend(u"\\\\?\\");
    return native.toStdWString();
}

#endif

} // namespace contour
