// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/DatReader.h"

#include "contour/NumberText.h"
#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace contour {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

Message refusal(const QString& text)
{
    return critical(text, QString::fromUtf16(kTitreRefus));
}

// Splits a stream into lines ending in CR LF, LF or a lone CR, reading in chunks so that
// neither a huge file nor an endless line is ever held whole.
class LineSource
{
public:
    enum class Status
    {
        Line,
        End,
        TooLong,
        TooMuch,
        ReadError
    };

    // What reads the next bytes into a buffer, as read() does: their count, 0 at the end, -1 with
    // errno on an error.
    using Read = std::function<qint64(char* into, qint64 room)>;

    explicit LineSource(Read read, qint64 chunk = 64 * 1024) : read_(std::move(read)), chunk_(chunk)
    {
    }

    // The line stays valid until the next call.
    Status next(QByteArrayView& line)
    {
        for (;;) {
            const char* begin = buffer_.constData() + pos_;
            const qsizetype avail = buffer_.size() - pos_;
            const char* end = buffer_.constData() + firstBreak();
            const qsizetype length = end - begin;
            if (length > kMaxLineBytes) {
                ++lineNumber_;
                return Status::TooLong;
            }
            if (length < avail) {
                // A CR at the very end of the buffer may be the first half of CR LF.
                if (*end == '\r' && length + 1 == avail && !atEnd_) {
                    if (!fill())
                        return Status::ReadError;
                    continue;
                }
                line = QByteArrayView(begin, length);
                qsizetype consumed = length + 1;
                if (*end == '\r' && length + 1 < avail && end[1] == '\n')
                    ++consumed;
                pos_ += consumed;
                ++lineNumber_;
                return Status::Line;
            }
            if (atEnd_) {
                if (avail == 0)
                    return Status::End;
                line = QByteArrayView(begin, avail);
                pos_ = buffer_.size();
                ++lineNumber_;
                return Status::Line;
            }
            if (!fill())
                return Status::ReadError;
            if (total_ > kMaxFileBytes)
                return Status::TooMuch;
        }
    }

    int lineNumber() const { return lineNumber_; }
    // Why reading stopped, in French: the system's error number, not its text.
    QString errorString() const { return systemReason(error_ != 0 ? error_ : EIO); }

private:
    // Where the first CR or LF at or after pos_ lies, or the buffer's size: each found by memchr,
    // and kept until it is passed, so that each byte is looked at once for each, whatever mix of
    // line ends the file has.
    qsizetype firstBreak()
    {
        const auto find = [this](qsizetype& at, char c) {
            if (at >= pos_)
                return;
            const char* const from = buffer_.constData() + pos_;
            const void* const found = std::memchr(from, c, std::size_t(buffer_.size() - pos_));
            at = found ? static_cast<const char*>(found) - buffer_.constData() : buffer_.size();
        };
        find(lf_, '\n');
        find(cr_, '\r');
        return std::min(lf_, cr_);
    }

    bool fill()
    {
        buffer_.remove(0, pos_);
        pos_ = 0;
        lf_ = cr_ = -1; // looked for again in what the buffer now holds
        const qsizetype old = buffer_.size();
        buffer_.resize(old + chunk_);
        errno = 0;
        const qint64 got = read_(buffer_.data() + old, chunk_);
        if (got < 0) {
            error_ = errno;
            buffer_.resize(old);
            return false;
        }
        buffer_.resize(old + got);
        total_ += got;
        if (got == 0)
            atEnd_ = true;
        return true;
    }

    Read read_;
    qint64 chunk_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype lf_ = -1; // the next LF, CR (firstBreak); -1 while not looked for
    qsizetype cr_ = -1;
    qint64 total_ = 0;
    bool atEnd_ = false;
    int lineNumber_ = 0;
    int error_ = 0;
};

// The first field of the first line: blanks before it skipped, then either the text up to the
// closing double quote (quotes dropped) or the text up to a comma, without trailing blanks.
QByteArrayView firstField(QByteArrayView line)
{
    qsizetype p = 0;
    while (p < line.size() && isBlank(line[p]))
        ++p;
    if (p < line.size() && line[p] == '"') {
        const qsizetype close = line.indexOf('"', p + 1);
        return close < 0 ? line.sliced(p + 1) : line.sliced(p + 1, close - p - 1);
    }
    qsizetype end = line.indexOf(',', p);
    if (end < 0)
        end = line.size();
    while (end > p && isBlank(line[end - 1]))
        --end;
    return line.sliced(p, end - p);
}

QString quoted(QByteArrayView token)
{
    constexpr qsizetype kShown = 40;
    QString text = decodeDatText(token.first(std::min(token.size(), kShown)));
    if (token.size() > kShown)
        text += u'…';
    return u"« "_s + text + u" »"_s;
}

HalfContourRead fail(HalfContourRead read, const QString& text)
{
    read.refusal = refusal(text);
    read.x.clear();
    read.y.clear();
    return read;
}

QString lineTooLong(int line)
{
    return QStringLiteral("Ligne %1 : ligne trop longue (plus de %2 octets).")
        .arg(line)
        .arg(kMaxLineBytes);
}

} // namespace

QString decodeDatText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Windows-1252 is Latin-1 but for these 32 code points.
    static constexpr char16_t kC1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(kC1[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

namespace {

HalfContourRead readLines(LineSource& lines)
{
    HalfContourRead read;
    QByteArrayView line;

    switch (lines.next(line)) {
    case LineSource::Status::Line:
        break;
    case LineSource::Status::End:
        line = {}; // an empty file has an empty comment, which the mark test refuses
        break;
    case LineSource::Status::TooLong:
        return fail(read, lineTooLong(1));
    case LineSource::Status::TooMuch:
    case LineSource::Status::ReadError:
        return fail(read,
                    QStringLiteral("Erreur de lecture du fichier : %1.").arg(lines.errorString()));
    }
    QByteArrayView first = line;
    if (first.startsWith("\xEF\xBB\xBF")) // byte-order mark written by some editors
        first = first.sliced(3);
    read.comment = decodeDatText(firstField(first));
    if (!read.comment->startsWith(u"Varnel :"))
        return fail(read, QString::fromUtf16(kMessageMarque));

    std::vector<double> numbers;
    int lastNumberLine = 1;
    for (;;) {
        const auto status = lines.next(line);
        if (status == LineSource::Status::End)
            break;
        if (status == LineSource::Status::TooLong)
            return fail(read, lineTooLong(lines.lineNumber()));
        if (status == LineSource::Status::TooMuch)
            return fail(
                read, QStringLiteral("Fichier trop volumineux pour un demi-varnel (plus de %1 Mo).")
                          .arg(kMaxFileBytes / (1024 * 1024)));
        if (status == LineSource::Status::ReadError)
            return fail(read, QStringLiteral("Erreur de lecture à la ligne %1 : %2.")
                                  .arg(lines.lineNumber())
                                  .arg(lines.errorString()));

        const int lineNumber = lines.lineNumber();
        const QByteArrayView text = line;
        const auto emptyField = [&] {
            return fail(
                read,
                QStringLiteral("Ligne %1 : nombre attendu, champ vide trouvé.").arg(lineNumber));
        };
        qsizetype p = 0;
        bool fieldBefore = false; // a field stands before the next comma on this line
        bool afterComma = false;  // a comma was read, so a field must follow on this line
        for (;;) {
            while (p < text.size() && isBlank(text[p]))
                ++p;
            if (p == text.size()) {
                if (afterComma)
                    return emptyField();
                break;
            }
            if (text[p] == ',') {
                if (!fieldBefore || afterComma)
                    return emptyField();
                afterComma = true;
                ++p;
                continue;
            }
            const qsizetype start = p;
            double value = 0;
            const char* const ends = readDecimal(text.data() + p, text.data() + text.size(), value);
            if (!ends) {
                while (p < text.size() && !isBlank(text[p]) && text[p] != ',')
                    ++p;
                return fail(read, QStringLiteral("Ligne %1 : nombre attendu, %2 trouvé.")
                                      .arg(lineNumber)
                                      .arg(quoted(text.sliced(start, p - start))));
            }
            p = ends - text.data();
            const QByteArrayView token = text.sliced(start, p - start);
            // Every coordinate is drawn, and every ordinate stored, at single precision.
            if (std::fabs(value) > std::numeric_limits<float>::max())
                return fail(read, QStringLiteral("Ligne %1 : %2 dépasse les nombres en simple "
                                                 "précision.")
                                      .arg(lineNumber)
                                      .arg(quoted(token)));
            if (numbers.size() == 2 * std::size_t(kCapaciteIn))
                return fail(read, QStringLiteral("Le fichier contient plus de %1 points "
                                                 "(le point %2 commence à la ligne %3).")
                                      .arg(kCapaciteIn)
                                      .arg(kCapaciteIn + 1)
                                      .arg(lineNumber));
            numbers.push_back(value);
            lastNumberLine = lineNumber;
            fieldBefore = true;
            afterComma = false;
        }
    }
    if (numbers.size() % 2 != 0)
        return fail(read, QStringLiteral("Ligne %1 : le dernier point n'a pas d'ordonnée "
                                         "(nombre impair de valeurs).")
                              .arg(lastNumberLine));

    read.x.reserve(numbers.size() / 2);
    read.y.reserve(numbers.size() / 2);
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        read.x.push_back(numbers[i]);
        read.y.push_back(numbers[i + 1]);
    }
    return read;
}

} // namespace

HalfContourRead readHalfContour(QIODevice& source)
{
    LineSource lines([&source](char* into, qint64 room) { return source.read(into, room); });
    return readLines(lines);
}

HalfContourRead readHalfContour(const QString& path)
{
#ifdef Q_OS_UNIX
    // Opened without blocking and checked for a regular file, so that a FIFO or a device that
    // happens to be named *.dat can neither hang the window nor feed it without end; then read
    // with that descriptor, in pieces the size of the file.
    const QByteArray name = systemName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        HalfContourRead read;
        return fail(read, QStringLiteral("Le fichier « %1 » ne peut pas être ouvert : %2.")
                              .arg(path, systemReason(error)));
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        HalfContourRead read;
        return fail(read, QStringLiteral("« %1 » n'est pas un fichier ordinaire.").arg(path));
    }
    // O_NONBLOCK stays: a regular file's reads do not heed it.
    LineSource lines(
        [fd](char* into, qint64 room) {
            ssize_t got;
            while ((got = ::read(fd, into, size_t(room))) < 0 && errno == EINTR) {
            }
            return qint64(got);
        },
        std::clamp<qint64>(qint64(info.st_size) + 1, 4096, 64 * 1024));
    const HalfContourRead read = readLines(lines);
    ::close(fd);
    return read;
#else
    QFile file;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        HalfContourRead read;
        return fail(read, QStringLiteral("« %1 » n'est pas un fichier ordinaire.").arg(path));
    }
    // Opened by Windows itself, so that a refusal is told from its error code and a path longer
    // than 260 characters opens too; shared, so that a file open in an editor still loads.
    const HANDLE handle =
        CreateFileW(win32Path(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    DWORD openError = handle == INVALID_HANDLE_VALUE ? GetLastError() : DWORD(ERROR_SUCCESS);
    int fd = -1;
    if (handle != INVALID_HANDLE_VALUE) {
        fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            openError = ERROR_TOO_MANY_OPEN_FILES;
        }
    }
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            _close(fd);
            openError = ERROR_TOO_MANY_OPEN_FILES;
        }
        HalfContourRead read;
        return fail(read, QStringLiteral("Le fichier « %1 » ne peut pas être ouvert : %2.")
                              .arg(path, windowsReason(openError)));
    }
    return readHalfContour(file);
#endif
}

void storeHalfContour(WorkingState& state, const HalfContourRead& read, const SegmentSink& draw)
{
    if (read.comment)
        state.Commentaire_In = *read.comment;
    if (!read.accepted())
        return;
    const auto count = static_cast<qint16>(read.x.size());
    for (qint16 n = 1; n <= count; ++n) {
        state.X_In[n] = read.x[n - 1];
        state.Y_In[n] = read.y[n - 1];
        if (n >= 2 && draw)
            draw(static_cast<float>(state.X_In[n - 1]), static_cast<float>(state.Y_In[n - 1]),
                 static_cast<float>(state.X_In[n]), static_cast<float>(state.Y_In[n]));
    }
    state.Nb_In = count;
}

} // namespace contour
