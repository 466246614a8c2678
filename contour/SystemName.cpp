// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/SystemName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "contour/SystemError.h"

#include <QStringList>

#include <windows.h>
#else
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace contour {

namespace {

// Only bytes 0x80 to 0xFF are ever escaped, because every byte below 0x80 decodes as ASCII. A kept
// byte b becomes U+DC00 + b, so 0xE9 gives U+DCE9. U+DC00 to U+DC7F are never treated as escapes.
constexpr char16_t kFirstKept = 0xDC80;

#ifndef Q_OS_WIN
// The length of the well-formed UTF-8 sequence at the start of bytes and its code point; 0 when
// the first byte does not begin one.
int sequence(QByteArrayView bytes, char32_t& point)
{
    // The caller passes a view that is not empty. The lead byte gives the length, the payload bits
    // and the least point that length may carry. Leads 0x80 to 0xC1 and 0xF5 and above start no
    // sequence.
    const auto at = [&bytes](qsizetype i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    int length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes returns 0, so its lead byte is escaped on its
    // own.
    if (bytes.size() < length)
        return 0;
    // For E2 82 AC, the lead gives 2, then (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC, and
    // the function returns 3 with U+20AC. E0 80 80 ends at 0, which is below 0x800, and so returns
    // 0.
    for (int i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (at(i) & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode are not UTF-8.
    if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}
#endif

} // namespace

// Inverse of fromSystemName. Each escape turns back into its byte (U+DCE9 into 0xE9), a surrogate
// pair becomes one code point, and every other point is encoded on its own as UTF-8. So "caf" +
// U+DCE9 gives back the bytes 63 61 66 E9.
QByteArray systemName(const QString& name)
{
#ifdef Q_OS_WIN
    return QFile::encodeName(name);
#else
    if (!hasUndecodedBytes(name))
        return name.toUtf8(); // lone surrogates that no bytes gave become U+FFFD there too
    QByteArray bytes;
    // One UTF-16 unit gives at least one byte, so the name's size is a lower bound for the result.
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= kFirstKept && c <= 0xDCFF) {
            bytes += char(c - 0xDC00);
            continue;
        }
        char32_t point = c;
        // The ++i also uses up the low half, so it is not looked at again as a lone surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            point = QChar::surrogateToUcs4(c, name.at(++i).unicode());
        else if (QChar::isSurrogate(c))
            point = 0xFFFD; // a lone surrogate that no name's bytes gave
        bytes += QString::fromUcs4(&point, 1).toUtf8();
    }
    return bytes;
#endif
}

// A first pass only checks the bytes. Names that are well-formed UTF-8 go to Qt's decoder
// unchanged. Otherwise the second pass decodes each valid sequence and escapes each other byte
// singly, so a valid sequence right after a bad byte still decodes: 63 61 66 E9 gives "caf" +
// U+DCE9. Because sequence rejects surrogates, no valid bytes can decode into the escape range, so
// each escape stands for exactly one byte.
QString fromSystemName(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    return QFile::decodeName(bytes.toByteArray());
#else
    bool wellFormed = true;
    for (qsizetype i = 0; i < bytes.size() && wellFormed;) {
        char32_t point = 0;
        // ASCII bytes skip the call to sequence.
        const int length =
            static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : sequence(bytes.sliced(i), point);
        wellFormed = length > 0;
        i += length;
    }
    if (wellFormed)
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t point = 0;
        if (const int length = sequence(bytes.sliced(i), point)) {
            name += QString::fromUcs4(&point, 1);
            i += length;
        } else {
            name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return name;
#endif
}

// Low surrogates U+DC80 to U+DCFF can also be the second half of a valid pair. Skipping each pair
// whole keeps such a character from counting as a kept byte.
bool hasUndecodedBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (c >= kFirstKept && c <= 0xDCFF)
            return true;
    }
    return false;
}

// A relative path gets the working folder in front. The buffer starts at 4096 bytes and doubles
// while getcwd answers ERANGE. The view made from constData runs to the first NUL, so only the
// folder name is decoded. After cleanPath the result is cut at the last slash: "/a/b/c.dat" gives
// "/a/b", and "/c.dat" (slash at 0) gives "/".
QString absoluteFolder(const QString& path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).absolutePath();
#else
    QString absolute = path;
    if (!absolute.startsWith(u'/')) {
        QByteArray current(4096, Qt::Uninitialized);
        while (!::getcwd(current.data(), size_t(current.size())) && errno == ERANGE)
            current.resize(current.size() * 2);
        absolute.prepend(fromSystemName(current.constData()) + u'/');
    }
    absolute = QDir::cleanPath(absolute);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : absolute.left(slash);
#endif
}

// stat follows links and gets the path's bytes through systemName, so kept bytes reach the right
// file. A failure for any reason counts as Missing.
PathKind pathKind(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    return info.isDir() ? PathKind::Folder : PathKind::Other;
#else
    struct stat info
    {
    };
    if (::stat(systemName(path).constData(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
#endif
}

// Rebuilds the path one component at a time. FindFirstFileW returns the name as stored, in its
// case and long form, in cFileName. A component holding "*" or "?" is not searched, because
// FindFirstFileW would take it as a pattern; it ends the walk like a missing one. From the first
// component not found, the rest is appended as given.
QString nameOnDisk(const QString& path)
{
#ifdef Q_OS_WIN
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList parts = absolute.split(u'/');
    // The root stays as given: "C:" or "//serveur/partage".
    qsizetype first = 1;
    // "//srv/share/d" splits into "", "", "srv", "share", "d", so the first four parts form the
    // root "//srv/share". qMin keeps a short path like "//srv" (three parts) within the list.
    if (absolute.startsWith(u"//"))
        first = qMin<qsizetype>(4, parts.size());
    QString done = parts.mid(0, first).join(u'/');
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString next = done + u'/' + parts.at(i);
        WIN32_FIND_DATAW found{};
        const HANDLE search = parts.at(i).contains(u'*') || parts.at(i).contains(u'?')
                                  ? INVALID_HANDLE_VALUE
                                  : FindFirstFileW(win32Path(next).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) // the rest does not exist: as given
            return done + u'/' + parts.mid(i).join(u'/');
        FindClose(search);
        done += u'/' + QString::fromWCharArray(found.cFileName);
    }
    return done;
#else
    return path;
#endif
}

} // namespace contour
