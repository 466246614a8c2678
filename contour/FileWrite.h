// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace contour {

// Writes the bytes as the whole contents of a file that stays the file it was. A new file, or an
// existing one that nothing else depends on, is replaced only once the new contents are wholly
// written beside it. An existing file is written in place instead (emptied and written over)
// when its folder forbids creating files, when it has other names (hard links), or when the
// replacement could not keep its owner and group; the space the new contents need is reserved
// first, so that a full disk refuses the save before the file changes. A symbolic link stays a
// link, and the file it leads to receives the contents. Mode, owner and group are kept.
// On Windows the earlier file is replaced as Windows editors do (its attributes, security
// descriptor and creation time kept), and a file another program holds open is tried again for
// about two seconds, calling whileWaiting now and then meanwhile.
// Returns the reason in French, ending with a full stop, when the file was not written.
std::optional<QString> writeKeepingIdentity(const QString& path, const QByteArray& bytes,
                                            const std::function<void()>& whileWaiting = {});

} // namespace contour
