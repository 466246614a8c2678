// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Any comment line, read under a "." and a "," regional separator: either two dimensions that
// give a title and a name, or a refusal.
#include "contour/DatReader.h"
#include "contour/Title.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString comment = contour::decodeDatText(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::French, QLocale::France)};
    for (const QLocale& locale : locales) {
        const auto dimensions = contour::readDimensions(comment, locale);
        if (!dimensions.ok()) {
            if (dimensions.refusal().title != u"Alerte !"_s)
                std::abort();
            continue;
        }
        if (!std::isfinite(dimensions.value().A) || !std::isfinite(dimensions.value().B2))
            std::abort();
        contour::WorkingState state;
        const QString name = contour::rewriteTitle(state, dimensions.value());
        if (!state.Commentaire_Out.startsWith(u"Varnel :"_s) || !name.endsWith(u".dat"_s) ||
            state.Commentaire_Out.contains(u',') || state.Commentaire_Out.size() > 80)
            std::abort();
    }
    return 0;
}
