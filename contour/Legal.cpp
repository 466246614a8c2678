// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/Legal.h"

#include "contour/Version.h"

using namespace Qt::StringLiterals;

namespace contour {

QString versionNumber()
{
    // Drops the first character, the "v": "v1.2.3" gives "1.2.3".
    return QString::fromUtf16(kVersion).sliced(1);
}

QString versionLine()
{
    return u"varnel-entier "_s + versionNumber();
}

QString legalNotice()
{
    return QStringLiteral("Copyright © %1 Les auteurs de Varnel entier.\n"
                          "Licence GPLv3+ : GNU GPL version 3 ou ultérieure "
                          "<https://gnu.org/licenses/gpl.html>.\n"
                          "Ceci est un logiciel libre : vous êtes libre de le modifier et de le "
                          "redistribuer.\n"
                          "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.")
        .arg(QString::fromUtf16(kCopyrightYears));
}

} // namespace contour
