// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "contour/DatReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using namespace contour;

namespace {

// Wraps the bytes in a QBuffer so that readHalfContour reads from a device. A buffer that fails to
// open aborts the run, since that is not an outcome of the reader.
HalfContourRead readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        qFatal("an in-memory buffer refused to open");
    return readHalfContour(buffer);
}

// Interleaves the coordinates as x0, y0, x1, y1, … so data rows can list points flat. It reads y
// at each index of x, so y must be at least as long.
QList<double> flatten(const HalfContourRead& read)
{
    QList<double> values;
    for (std::size_t i = 0; i < read.x.size(); ++i)
        values << read.x[i] << read.y[i];
    return values;
}

QByteArray pointsFile(int count)
{
    QByteArray bytes = "Varnel : 1 x 2 - n\r\n";
    for (int i = 1; i <= count; ++i)
        bytes += QByteArray::number(i) + " -0.5\r\n";
    return bytes;
}

// An endless source that counts what was taken from it.
class EndlessDevice : public QIODevice
{
public:
    // Opened in the constructor, so the device is ready to read once built.
    EndlessDevice(QByteArray head, QByteArray pattern)
        : head_(std::move(head)), pattern_(std::move(pattern))
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential: the device has no size and no seeking, so the reader cannot learn its length
    // ahead of time.
    bool isSequential() const override { return true; }
    // Total bytes handed out so far. The test uses it to bound how far the reader went.
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Fills every byte asked for, first from head, then from pattern repeated. With head
        // "Varnel :\n" (9 bytes) and pattern "1", byte 9 onward is all '1'. It never signals an
        // end, so only the reader's own limits stop it.
        for (qint64 i = 0; i < maxSize; ++i, ++taken) {
            data[i] = taken < head_.size() ? head_[taken]
                                           : pattern_[(taken - head_.size()) % pattern_.size()];
        }
        return maxSize;
    }
    // Writing is refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    QByteArray pattern_;
};

} // namespace

class TestReader : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QList<double>>("points");

        QTest::newRow("mark alone")
            << QByteArray("Varnel :\r\n") << u"Varnel :"_s << QList<double>{};
        QTest::newRow("mark alone, no line end")
            << QByteArray("Varnel :") << u"Varnel :"_s << QList<double>{};
        // Blanks before the mark are skipped, and the comment starts at the mark.
        QTest::newRow("blanks before the mark") << QByteArray("  \tVarnel : 12 x 90\r\n0 0\r\n")
                                                << u"Varnel : 12 x 90"_s << QList<double>{0, 0};
        // An unquoted comma ends the comment, and what follows it on the header line is dropped.
        QTest::newRow("comment cut at a comma, rest of line ignored")
            << QByteArray("Varnel : 12 x 90 - a, b 7\r\n0.5 -0.25\r\n") << u"Varnel : 12 x 90 - a"_s
            << QList<double>{0.5, -0.25};
        QTest::newRow("quoted comment keeps its comma")
            << QByteArray("\"Varnel : 1 x 2 - a, b\" 3 4\r\n1 2\r\n") << u"Varnel : 1 x 2 - a, b"_s
            << QList<double>{1, 2};
        // A quote that is never closed ends at the line end.
        QTest::newRow("quoted comment without its closing quote")
            << QByteArray("\"Varnel : 1 x 2\r\n1 2\r\n") << u"Varnel : 1 x 2"_s
            << QList<double>{1, 2};
        QTest::newRow("blanks ending the comment dropped")
            << QByteArray("Varnel : 1 x 2 - a  \t\r\n") << u"Varnel : 1 x 2 - a"_s
            << QList<double>{};
        // The comma separates values even inside a number, so "0,5" reads as the two values 0 and
        // 5.
        QTest::newRow("decimal comma is two numbers")
            << QByteArray("Varnel :\r\n0,5\r\n") << u"Varnel :"_s << QList<double>{0, 5};
        QTest::newRow("comma between the coordinates")
            << QByteArray("Varnel :\r\n0.5, -0.25\r\n0.5 ,-0.125\r\n") << u"Varnel :"_s
            << QList<double>{0.5, -0.25, 0.5, -0.125};
        QTest::newRow("integers") << QByteArray("Varnel :\r\n1 -2\r\n") << u"Varnel :"_s
                                  << QList<double>{1, -2};
        QTest::newRow("signs, bare fractions, exponents")
            << QByteArray("Varnel :\r\n+.5 -5.\r\n1.0E-02 -2.5e+1\r\n") << u"Varnel :"_s
            << QList<double>{0.5, -5, 0.01, -25};
        QTest::newRow("LF line ends")
            << QByteArray("Varnel :\n1 2\n3 4\n") << u"Varnel :"_s << QList<double>{1, 2, 3, 4};
        QTest::newRow("CR line ends")
            << QByteArray("Varnel :\r1 2\r3 4\r") << u"Varnel :"_s << QList<double>{1, 2, 3, 4};
        QTest::newRow("tabs, blank lines, trailing blanks")
            << QByteArray("Varnel :\r\n\r\n\t1\t2 \t\r\n   \r\n\r\n3 4  \r\n\r\n\r\n")
            << u"Varnel :"_s << QList<double>{1, 2, 3, 4};
        // Values form one stream: pairs need not stay on one line, and a line may hold an odd
        // count.
        QTest::newRow("points not tied to lines") << QByteArray("Varnel :\r\n1 2 3\r\n4\r\n")
                                                  << u"Varnel :"_s << QList<double>{1, 2, 3, 4};
        QTest::newRow("last pair without a line end")
            << QByteArray("Varnel :\r\n1 2\r\n3 4") << u"Varnel :"_s << QList<double>{1, 2, 3, 4};
        QTest::newRow("UTF-8 comment") << QByteArray("Varnel : 1 x 2 - \xc3\xa9t\xc3\xa9\r\n")
                                       << u"Varnel : 1 x 2 - été"_s << QList<double>{};
        // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 is € and 0x9c is œ.
        QTest::newRow("Windows-1252 comment")
            << QByteArray("Varnel : 1 x 2 - \xe9t\xe9 \x80\x9c\r\n") << u"Varnel : 1 x 2 - été €œ"_s
            << QList<double>{};
        // A UTF-8 byte-order mark before the mark is skipped.
        QTest::newRow("UTF-8 byte-order mark")
            << QByteArray("\xef\xbb\xbfVarnel : 1 x 2\r\n1 2\r\n") << u"Varnel : 1 x 2"_s
            << QList<double>{1, 2};
    }

    void accepted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, comment);
        QFETCH(QList<double>, points);
        const auto read = readBytes(bytes);
        // refusal is dereferenced only when the read was not accepted.
        QVERIFY2(read.accepted(), read.accepted() ? "" : qPrintable(read.refusal->text));
        QCOMPARE(read.comment.value_or(u"<none>"_s), comment);
        QCOMPARE(flatten(read), points);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // Every header fault gives the same message: the mark is case-sensitive, needs its space,
        // and must be on the first line.
        const QString mark = QString::fromUtf16(kMessageMarque);
        QTest::newRow("empty file") << QByteArray() << mark;
        QTest::newRow("mark in another case") << QByteArray("varnel : 12 x 90\r\n") << mark;
        QTest::newRow("mark without its space") << QByteArray("Varnel: 12 x 90\r\n") << mark;
        QTest::newRow("shorter than the mark") << QByteArray("Varnel\r\n") << mark;
        QTest::newRow("mark on the second line") << QByteArray("\r\nVarnel :\r\n") << mark;
        QTest::newRow("not a number") << QByteArray("Varnel :\r\n1 2\r\n0.5 abc\r\n")
                                      << u"Ligne 3 : nombre attendu, « abc » trouvé."_s;
        QTest::newRow("decimal comma then text") << QByteArray("Varnel :\r\n0,5x 1\r\n")
                                                 << u"Ligne 2 : nombre attendu, « 5x » trouvé."_s;
        // Tokens a looser parser would partly take or turn into special values. Each is refused
        // and quoted whole in the message.
        for (const char* token : {"nan", "inf", "1e400", "0x10", "1.2.3", "--1", "1e", ".", "1-"}) {
            QTest::addRow("token %s", token)
                << (QByteArray("Varnel :\r\n1 ") + token + "\r\n")
                << QStringLiteral("Ligne 2 : nombre attendu, « %1 » trouvé.")
                       .arg(QLatin1StringView(token));
        }
        // 3.5e38 is beyond the largest float, so it is refused even though a double can hold it.
        QTest::newRow("beyond single precision")
            << QByteArray("Varnel :\r\n1 -3.5e38\r\n")
            << u"Ligne 2 : « -3.5e38 » dépasse les nombres en simple précision."_s;
        QTest::newRow("odd count")
            << QByteArray("Varnel :\r\n1 2\r\n3\r\n\r\n")
            << u"Ligne 3 : le dernier point n'a pas d'ordonnée (nombre impair de valeurs)."_s;
        // An empty field between commas, or at either end of a line, is an error, not a zero.
        QTest::newRow("two commas") << QByteArray("Varnel :\r\n1,,2\r\n")
                                    << u"Ligne 2 : nombre attendu, champ vide trouvé."_s;
        QTest::newRow("comma ending a line") << QByteArray("Varnel :\r\n1 2,\r\n3 4\r\n")
                                             << u"Ligne 2 : nombre attendu, champ vide trouvé."_s;
        QTest::newRow("comma starting a line") << QByteArray("Varnel :\r\n1 2\r\n,3 4\r\n")
                                               << u"Ligne 3 : nombre attendu, champ vide trouvé."_s;
        QTest::newRow("1001 points")
            << pointsFile(1001)
            << u"Le fichier contient plus de 1000 points (le point 1001 commence à la ligne 1002)."_s;
        // The long line of '1's goes kMaxLineBytes + 10 bytes past the line limit.
        QTest::newRow("line too long")
            << (QByteArray("Varnel :\r\n1 ") + QByteArray(kMaxLineBytes + 10, '1') + "\r\n")
            << QStringLiteral("Ligne 2 : ligne trop longue (plus de %1 octets).")
                   .arg(kMaxLineBytes);
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const auto read = readBytes(bytes);
        QVERIFY(!read.accepted());
        QCOMPARE(read.refusal->text, message);
        QCOMPARE(read.refusal->title, u"Impossible de continuer"_s);
        QCOMPARE(read.refusal->style, MessageStyle::Critical);
        // A refused read carries no points at all.
        QVERIFY(read.x.empty() && read.y.empty());
    }

    // 1000 points is still accepted, which puts the limit between 1000 and 1001.
    void exactlyThousandPoints()
    {
        const auto read = readBytes(pointsFile(1000));
        QVERIFY(read.accepted());
        QCOMPARE(read.x.size(), std::size_t(1000));
        QCOMPARE(read.x.back(), 1000.0);
    }

    // storeHalfContour with a refused read keeps the stored points but takes the new comment, and
    // draws nothing.
    void refusedFileKeepsStoredPointsButNotComment()
    {
        WorkingState state;
        // Stores the first file with no drawing callback.
        storeHalfContour(state, readBytes("Varnel : first\r\n1 2\r\n3 4\r\n"), {});
        QCOMPARE(state.Nb_In, qint16(2));

        int drawn = 0;
        const auto count = [&](float, float, float, float) {
            ++drawn;
        };
        storeHalfContour(state, readBytes("Varnel : second\r\n5 6\r\n7 x\r\n"), count);
        QCOMPARE(state.Commentaire_In, u"Varnel : second"_s);
        QCOMPARE(state.Nb_In, qint16(2));
        // The arrays are 1-based: the first point is at index 1.
        QCOMPARE(state.X_In[1], 1.0);
        QCOMPARE(state.Y_In[2], 4.0);
        QCOMPARE(drawn, 0);

        // A header refused for its mark still replaces the comment, yet leaves the points as they
        // were.
        storeHalfContour(state, readBytes("varnel : third\r\n"), count);
        QCOMPARE(state.Commentaire_In, u"varnel : third"_s);
        QCOMPARE(state.X_In[2], 3.0);
    }

    void storeDrawsSegmentsInFileOrder()
    {
        WorkingState state;
        // Only the first Nb_In entries are written, so an entry beyond them must survive the load.
        state.X_In[3] = 42; // left by an earlier load, must survive a shorter one
        QList<QList<float>> segments;
        storeHalfContour(state, readBytes("Varnel :\r\n0 0\r\n0.5 -0.1\r\n"),
                         [&](float x1, float y1, float x2, float y2) {
                             segments.append({x1, y1, x2, y2});
                         });
        QCOMPARE(state.Nb_In, qint16(2));
        // One segment for each pair of consecutive points, in file order: two points give one
        // segment, and one point gives none.
        QCOMPARE(segments, (QList<QList<float>>{{0.f, 0.f, 0.5f, -0.1f}}));
        QCOMPARE(state.X_In[3], 42.0);

        segments.clear();
        storeHalfContour(state, readBytes("Varnel :\r\n0.3 0.2\r\n"),
                         [&](float x1, float y1, float x2, float y2) {
                             segments.append({x1, y1, x2, y2});
                         });
        QCOMPARE(state.Nb_In, qint16(1));
        QVERIFY(segments.isEmpty());
    }

    void endlessSourcesStopEarly_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QString>("start");
        QTest::addColumn<qint64>("bound");

        // bound is the most the reader may take before refusing. It allows 128 KiB beyond the
        // limit that stops each row, room for reading in pieces.
        QTest::newRow("endless points")
            << QByteArray("Varnel :\n") << QByteArray("0.5 -0.25\n")
            << u"Le fichier contient plus de 1000 points"_s << qint64(128 * 1024);
        QTest::newRow("endless single line")
            << QByteArray("Varnel :\n") << QByteArray("1") << u"Ligne 2 : ligne trop longue"_s
            << qint64(kMaxLineBytes + 128 * 1024);
        // Blank lines hold no point and no long line, so only the file size limit kMaxFileBytes
        // can stop them.
        QTest::newRow("endless blank lines")
            << QByteArray("Varnel :\n") << QByteArray("\n") << u"Fichier trop volumineux"_s
            << qint64(kMaxFileBytes + 128 * 1024);
        // With no line end at all, the first line's length limit stops the read before any mark
        // check.
        QTest::newRow("endless first line")
            << QByteArray() << QByteArray("Varnel") << u"Ligne 1 : ligne trop longue"_s
            << qint64(kMaxLineBytes + 128 * 1024);
    }

    void endlessSourcesStopEarly()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, pattern);
        QFETCH(QString, start);
        QFETCH(qint64, bound);
        EndlessDevice device(head, pattern);
        const auto read = readHalfContour(device);
        QVERIFY(!read.accepted());
        QVERIFY2(read.refusal->text.startsWith(start), qPrintable(read.refusal->text));
        // A count within the bound proves the reader stopped at its own limit rather than reading
        // on.
        QVERIFY2(device.taken <= bound, qPrintable(QString::number(device.taken)));
    }

    void filesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("start");
        // A missing file gets a message starting "Le fichier « ". The other rows start with the
        // quoted path.
        QTest::newRow("missing file") << u"missing"_s << u"Le fichier « "_s;
        QTest::newRow("folder") << u"folder"_s << u"« "_s;
        QTest::newRow("fifo") << u"fifo"_s << u"« "_s;
        // An absolute path is used as written; the other names become "<name>.dat" in the
        // temporary folder.
        QTest::newRow("endless device") << u"/dev/zero"_s << u"« /dev/zero »"_s;
    }

    void filesThatCannotBeRead()
    {
        QFETCH(QString, what);
        QFETCH(QString, start);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = what.startsWith(u'/') ? what : dir.filePath(what + u".dat"_s);
        if (what == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkdir(u"folder.dat"_s));
#ifdef Q_OS_UNIX
        if (what == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        if (what == u"fifo"_s || what.startsWith(u'/'))
            QSKIP("FIFOs and /dev/zero exist on POSIX systems only");
#endif
        // Reads by path, so opening and checking the file are part of what is tested.
        const auto read = readHalfContour(path);
        QVERIFY(!read.accepted());
        // A file that cannot be read at all gives no comment, unlike a refused header.
        QVERIFY(!read.comment.has_value());
        QVERIFY2(read.refusal->text.startsWith(start), qPrintable(read.refusal->text));
        QVERIFY(read.refusal->text.contains(path));
        QCOMPARE(read.refusal->title, u"Impossible de continuer"_s);
    }

    // Every number is read as from_chars reads it, bit for bit: plain decimals (read straight
    // from their digits), and those with many digits, exponents, signs, leading and trailing
    // zeros. Files on disk larger than the pieces they are read in, their lines ending every way.
    void numbersReadAsFromCharsReadsThem()
    {
        // A fixed seed, so a failing round repeats on every run.
        QRandomGenerator random(20261214);
        const auto digits = [&random](int count) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += char('0' + random.bounded(10));
            return text;
        };
        QTemporaryDir dir;
        for (int round = 0; round < 20; ++round) {
            QByteArray file = "Varnel : 1 x 2 - nombres\r\n";
            std::vector<double> expected;
            // 2 * kCapaciteIn values, that is kCapaciteIn pairs, which the reader must accept.
            for (int n = 0; n < 2 * kCapaciteIn; ++n) {
                QByteArray number;
                if (random.bounded(4) == 0)
                    number += random.bounded(2) ? "-" : "+";
                const int shape = random.bounded(6);
                if (shape == 0) // as DAT files hold them
                    number += digits(1) + '.' + digits(6);
                else if (shape == 1) // more digits than a double holds exactly
                    number += digits(1 + random.bounded(3)) + '.' + digits(10 + random.bounded(12));
                else if (shape == 2) // a fraction alone, or a point with nothing after it
                    number += random.bounded(2) ? '.' + digits(1 + random.bounded(8))
                                                : digits(1 + random.bounded(4)) + '.';
                else if (shape == 3) // leading and trailing zeros
                    number += "000" + digits(2) + '.' + digits(3) + "000000";
                else // exponents, up to where single precision stops
                    number += digits(1 + random.bounded(6)) + '.' + digits(random.bounded(9)) +
                              (random.bounded(2) ? 'e' : 'E') +
                              QByteArray::number(random.bounded(-30, 31));
                double value = 0;
                // from_chars takes no leading '+', so the expected value is parsed from after it,
                // while the reader must accept the '+' itself.
                const char* begin = number.constData() + (number.startsWith('+') ? 1 : 0);
                const auto parsed = std::from_chars(begin, number.constData() + number.size(),
                                                    value, std::chars_format::general);
                QVERIFY(parsed.ec == std::errc());
                expected.push_back(value);
                // Every kind of line end, mixed; blanks enough that the file is read in pieces.
                static constexpr const char* kEnds[] = {"\r\n", "\n", "\r"};
                // Up to 59 spaces before each value, a comma after each x, and a random line end
                // after each y, so the file is larger than one piece read from disk.
                file += QByteArray(random.bounded(60), ' ') + number +
                        (n % 2 ? kEnds[random.bounded(3)] : ",");
            }
            const QString path = dir.filePath(QStringLiteral("nombres%1.dat").arg(round));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
            out.close();
            const auto read = readHalfContour(path);
            QVERIFY2(read.accepted(), qPrintable(read.refusal ? read.refusal->text : QString()));
            QCOMPARE(read.x.size() + read.y.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const double got = i % 2 ? read.y[i / 2] : read.x[i / 2];
                // Compared byte for byte, so any difference in the last bit or in the sign of zero
                // fails.
                QVERIFY2(std::memcmp(&got, &expected[i], sizeof got) == 0,
                         qPrintable(QStringLiteral("number %1 of round %2: %3 read as %4")
                                        .arg(i)
                                        .arg(round)
                                        .arg(expected[i], 0, 'g', 17)
                                        .arg(got, 0, 'g', 17)));
            }
        }
    }

    // A CR LF cut by the end of a piece read from disk is one line end: the lines after it keep
    // their numbers.
    void aLineEndAcrossPieces()
    {
        QByteArray file = "Varnel : 1 x 2 - morceaux\r\n";
        int lines = 1;
        while (file.size() < 65536 - 100) {
            // Blank lines of 40 spaces, with a point on every 50th line, until the file is close
            // to 64 KiB.
            file += lines % 50 ? QByteArray(40, ' ') + "\r\n" : QByteArray("0.5 0.25\r\n");
            ++lines;
        }
        // Its CR the last byte of the first 64 KiB read, its LF the first of the next.
        file += QByteArray(65536 - 1 - file.size(), ' ') + "\r\n";
        // lines counts every complete line so far, header included.
        ++lines;
        file += "1 abc\r\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(u"morceaux.dat"_s);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // Confirms the CR sits at 65535, on the edge between the two pieces.
        QCOMPARE(file.indexOf("\r\n1 abc"), 65535);
        const auto read = readHalfContour(path);
        QVERIFY(!read.accepted());
        // "1 abc" is line lines + 1. Counting the split CR LF as two line ends would give lines +
        // 2.
        QCOMPARE(read.refusal->text,
                 QStringLiteral("Ligne %1 : nombre attendu, « abc » trouvé.").arg(lines + 1));
    }

    void readsAFileFromDisk()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"demi.dat"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Varnel : 12 x 90 - disque\r\n0.25 -0.125\r\n");
        file.close();
        // Reads by the name of a real file on disk.
        const auto read = readHalfContour(file.fileName());
        QVERIFY(read.accepted());
        QCOMPARE(*read.comment, u"Varnel : 12 x 90 - disque"_s);
        QCOMPARE(flatten(read), (QList<double>{0.25, -0.125}));
    }
};

// No application object is needed to read files.
QTEST_APPLESS_MAIN(TestReader)
#include "tst_reader.moc"
