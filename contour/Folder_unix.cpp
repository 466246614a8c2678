// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// A folder opened once, and its names looked at through its descriptor: one call for each.

#include "contour/Folder.h"

#include "contour/FileWrite_unix_p.h"
#include "contour/SystemName.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contour {

size_t qHash(const FileKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.device, key.index, key.name);
}

std::shared_ptr<const Folder> Folder::open(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray name = systemName(absolute);
    int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that can be written but not read is still one to save into.
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::shared_ptr<Folder> folder(new Folder);
    folder->fd_ = fd;
    folder->path_ = absolute;
    folder->systemPath_ = name;
    folder->device_ = info.st_dev;
    folder->index_ = info.st_ino;
    folder->medium_ = &detail::mediumOf(fd);
    // Its real path once: names of any bytes kept, as QFileInfo would not keep them.
    if (char* const real = ::realpath(name.constData(), nullptr)) {
        folder->realPath_ = fromSystemName(real);
        std::free(real);
    } else {
        folder->realPath_ = absolute;
    }
    return folder;
}

Folder::~Folder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Folder::foldsCase() const
{
    std::call_once(foldsAsked_, [this] { folds_ = detail::foldsCase(*medium_, fd_); });
    return folds_;
}

Look Folder::look(const QString& name) const
{
    Look look;
    if (::fstatat(fd_, systemName(name).constData(), &look.info, AT_SYMLINK_NOFOLLOW) != 0) {
        look.error = errno;
        return look;
    }
    look.link = S_ISLNK(look.info.st_mode);
    look.folder = S_ISDIR(look.info.st_mode);
    return look;
}

FileKey Folder::keyOf(const QString& name, const Look& look) const
{
    if (look.exists() && !look.link)
        return {quint64(look.info.st_dev), quint64(look.info.st_ino), {}};
    struct stat info
    {
    };
    if (look.link && ::fstatat(fd_, systemName(name).constData(), &info, 0) == 0)
        return {quint64(info.st_dev), quint64(info.st_ino), {}};
    return {device_, index_, name};
}

FileKey Folder::nameKey(const QString& name, bool folds) const
{
    const QString whole = realPath_ + u'/' + name;
    return {device_, 0, folds ? whole.toCaseFolded() : whole};
}

std::shared_ptr<const Folder> Folders::of(const QString& path)
{
    const auto known = known_.constFind(path);
    if (known != known_.cend())
        return *known;
    std::shared_ptr<const Folder> folder = Folder::open(path);
    if (folder) // one that could not be opened is asked again
        known_.insert(path, folder);
    return folder;
}

} // namespace contour
