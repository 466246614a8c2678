// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Any bytes as a half-contour file: either a load with sound points, or a refusal with its
// message. An accepted load then goes through construction, whose sizes must agree.
#include "contour/Construction.h"
#include "contour/DatReader.h"

#include <QBuffer>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        std::abort();
    const contour::HalfContourRead read = contour::readHalfContour(buffer);

    if (!read.accepted()) {
        if (read.refusal->text.isEmpty() || read.refusal->title != u"Impossible de continuer"_s ||
            !read.x.empty())
            std::abort();
        return 0;
    }
    if (!read.comment || !read.comment->startsWith(u"Varnel :"_s) ||
        read.x.size() != read.y.size() || read.x.size() > std::size_t(contour::kCapaciteIn))
        std::abort();
    for (std::size_t i = 0; i < read.x.size(); ++i) {
        if (!std::isfinite(read.x[i]) || !std::isfinite(read.y[i]))
            std::abort();
    }

    static contour::WorkingState state;
    contour::storeHalfContour(state, read, [](float, float, float, float) {});
    const auto origin = contour::usableOrigin(state);
    if (origin.ok()) {
        contour::buildWholeContour(state, origin.value());
        if (state.Nb_Out != contour::wholeContourSize(state.Nb_In, origin.value()) ||
            state.Nb_Out > contour::kCapaciteOut || state.Nb_Out < 4)
            std::abort();
    }
    return 0;
}
