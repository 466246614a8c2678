// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// A replacement given what the earlier file was: its owner, group and mode, its access control
// list and its extended attributes, kept as cp -a keeps them.

#include "contour/FileWrite_unix_p.h"

#include <QList>

#include <cerrno>
#include <optional>
#include <string_view>

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace contour::detail {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kDefaultAcl = "system.posix_acl_default";

// What a *xattr call reads, in a buffer grown as long as the call says it is too small; nothing,
// with errno set, when it fails otherwise.
template <typename Read> std::optional<QByteArray> attributeBytes(Read read)
{
    QByteArray buffer(1024, Qt::Uninitialized);
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = read(buffer.data(), size_t(buffer.size()));
        if (size >= 0) {
            buffer.truncate(size);
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt;
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        buffer.resize(needed + 1);
    }
    return std::nullopt;
}

// The names of the extended attributes; none on a file system that keeps none.
template <typename List>
std::optional<QList<QByteArray>> attributeNames(List list, const Medium& medium)
{
    const auto listed = attributeBytes(list);
    if (!listed)
        return keepsNone(medium, errno) ? std::optional(QList<QByteArray>{}) : std::nullopt;
    QList<QByteArray> names = listed->split('\0');
    names.removeAll(QByteArray());
    return names;
}

// The earlier file's access control list (through libacl, which keeps the mode's group bits its
// mask) and its other extended attributes given to the new contents, and those the new file took
// from its folder removed; false when one of them could not be.
bool keepAttributes(const QByteArray& from, int to, const Medium& medium)
{
    const auto earlier = attributeNames(
        [&](char* list, size_t size) { return ::listxattr(from, list, size); }, medium);
    const auto made = attributeNames(
        [&](char* list, size_t size) { return ::flistxattr(to, list, size); }, medium);
    if (!earlier || !made)
        return false;
    if (earlier->isEmpty() && made->isEmpty())
        return true;
    const QByteArray accessAcl(kAccessAcl.data(), qsizetype(kAccessAcl.size()));
    if (earlier->contains(accessAcl) || made->contains(accessAcl)) {
        acl_t acl = ::acl_get_file(from.constData(), ACL_TYPE_ACCESS);
        if (!acl)
            return false;
        const bool kept = ::acl_set_fd(to, acl) == 0;
        ::acl_free(acl);
        if (!kept)
            return false;
    }
    for (const QByteArray& name : *earlier) {
        if (name == accessAcl || name == QByteArrayView(kDefaultAcl.data(), kDefaultAcl.size()))
            continue;
        const auto value = attributeBytes([&](char* data, size_t size) {
            return ::getxattr(from.constData(), name.constData(), data, size);
        });
        if (!value)
            return false;
        const auto current = attributeBytes(
            [&](char* data, size_t size) { return ::fgetxattr(to, name.constData(), data, size); });
        if (current == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
    for (const QByteArray& name : *made) {
        if (name != accessAcl && !earlier->contains(name) &&
            ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    return true;
}

} // namespace

// The earlier file's owner, group, mode and attributes, given to the new contents.
bool keepIdentity(const Target& target, int fd, const struct stat& made)
{
    // Owner first: changing it clears the set-id bits that the mode then puts back.
    const Medium& medium = target.medium();
    const bool otherOwner = made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid;
    if (otherOwner && ::fchown(fd, target.info.st_uid, target.info.st_gid) != 0 &&
        !keepsNone(medium, errno))
        return false;
    if ((otherOwner || (made.st_mode & 07777) != (target.info.st_mode & 07777)) &&
        ::fchmod(fd, target.info.st_mode & 07777) != 0 && !keepsNone(medium, errno))
        return false;
    return keepAttributes(target.path, fd, medium);
}

} // namespace contour::detail
