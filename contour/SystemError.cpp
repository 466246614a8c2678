// SPDX-License-Identifier: GPL-3.0-or-later

#include "contour/SystemError.h"

#include <cerrno>

namespace contour {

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
    default:
        return qt_error_string(error);
    }
}

} // namespace contour
