// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace contour {

// The reason behind a system error number, in French for the usual ones and as the system says
// it otherwise.
QString systemReason(int error);

} // namespace contour
