// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include "contour/Message.h"
#include "contour/WorkingState.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace contour {

inline constexpr char16_t kTitreRefus[] = u"Impossible de continuer";
inline constexpr char16_t kMessageMarque[] = u"Fichier non issu de Vevozed v2.1.1 ou supérieure";

// Limits that keep a foreign or endless file from exhausting memory or time.
inline constexpr qsizetype kMaxLineBytes = 256 * 1024;
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// What reading a half-contour file gave. The whole file is read and checked before anything is
// stored, so a refusal leaves the working state's points untouched.
struct HalfContourRead
{
    std::optional<QString> comment; // the first field, when the file could be read that far
    std::optional<Message> refusal;
    std::vector<double> x;
    std::vector<double> y;

    bool accepted() const { return !refusal.has_value(); }
};

HalfContourRead readHalfContour(const QString& path);
HalfContourRead readHalfContour(QIODevice& source);

// Draws one segment in user coordinates; the window decides where and in which colour.
using SegmentSink = std::function<void(float x1, float y1, float x2, float y2)>;

// Stores the comment whenever it was read (a refused file leaves its first field too), and for an
// accepted file its points as entries 1..n with their count, handing each segment to the plot in
// file order.
void storeHalfContour(WorkingState& state, const HalfContourRead& read, const SegmentSink& draw);

// Decodes bytes from a DAT file: UTF-8 when they are valid UTF-8, otherwise Windows-1252, the
// code page of older files.
QString decodeDatText(QByteArrayView bytes);

} // namespace contour
