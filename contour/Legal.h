// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QString>

namespace contour {

// The version the caption and the titles carry, without its "v": « X.Y.Z ».
QString versionNumber();

// The program's name and version, « varnel-entier X.Y.Z ».
QString versionLine();

// Copyright, licence and the absence of warranty, in French as GNU programs say them: what
// --version prints after its first line and the « À propos » box shows.
QString legalNotice();

} // namespace contour
