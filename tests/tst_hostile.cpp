// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "NotRunHere.h"
#include "WindowTestSupport.h"

#include "contour/DatReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

// Bytes this process has read through system calls so far, where Linux tells it; -1 elsewhere.
qint64 bytesRead()
{
    // Linux's /proc/self/io exists only on Linux, so opening it fails elsewhere and the function
    // returns -1. Its rchar counts every byte passed through read() and similar calls, from disk
    // or not, including this read of the file itself, which adds a little to any difference.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // Each line has the form "rchar: 4096"; dropping the six characters of "rchar:" and trimming
    // leaves "4096".
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    // The file opened but had no rchar line, which callers treat like a missing file.
    return -1;
}

} // namespace

// Whatever a disk holds, the window keeps working, says what is wrong and loses nothing.
class TestHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Collects the messages the window would show, so tests count and compare them instead of
    // seeing dialogs; it lives across all test functions, so tests that count from zero clear it
    // first.
    Recorder messages_;
    // Owned here so that cleanup() can close whichever window a test opened, even one that
    // returned early on a failed check.
    std::unique_ptr<Varnel_Entier> w_;

    // Paths inside the shared folder, which initTestCase fills with demi.dat.
    QString path(const QString& name) const { return dir_.filePath(name); }

    void openWindow(const QString& start)
    {
        // The window starts on the folder named by start; a null pointer means it could not be
        // shown.
        w_ = showWindow(start, messages_);
        QVERIFY(w_);
    }

    // Selects, loads and generates demi.dat, leaving the output side open on the start folder.
    void generate()
    {
        // The order is required: a file must be selected before it can be loaded, and loaded
        // before it can be processed, and only then may the output be saved.
        QVERIFY(clickEntry(ui(*w_).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QVERIFY(press(ui(*w_).Bt_Process));
        QVERIFY(ui(*w_).Bt_Sauve->isEnabled());
    }

private slots:
    // Runs once before every other slot, so demi.dat is in dir_ for all of them.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
    }

    // Runs after each test function and each data row, so no window outlives its row.
    void cleanup() { w_.reset(); }

    // Each row builds a file of one kind and gives the refusal expected; the limits in the texts
    // are 262144 bytes per line and 1000 points.
    void hugeFilesAreRefusedAfterReadingLittle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("100 MB, zeros after the comment")
            << u"sparse"_s << u"Ligne 2 : ligne trop longue (plus de 262144 octets)."_s;
        QTest::newRow("100 MB of points")
            << u"points"_s
            << u"Le fichier contient plus de 1000 points (le point 1001 commence à la ligne 1002)."_s;
        QTest::newRow("one line of 10 MB")
            << u"line"_s << u"Ligne 1 : ligne trop longue (plus de 262144 octets)."_s;
    }

    // On Linux the reader must refuse after reading under 1 MiB, however large the file.
    void hugeFilesAreRefusedAfterReadingLittle()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString file = path(u"grand.dat"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (kind == u"sparse") {
            out.write("Varnel : 1 x 2 - a\r\n");
            QVERIFY(out.resize(100 * 1024 * 1024));
        } else if (kind == u"points") {
            out.write("Varnel : 1 x 2 - a\r\n");
            const QByteArray block = QByteArray("0.5 -0.25\r\n").repeated(100 * 1024);
            for (int i = 0; i < 95; ++i)
                out.write(block);
        } else {
            out.write(QByteArray(10 * 1024 * 1024, 'V'));
        }
        out.close();

        // The difference in rchar is what the reader itself read; elsewhere both calls give -1 and
        // the difference is 0, which is only checked on Linux.
        const qint64 before = bytesRead();
        const auto read = contour::readHalfContour(file);
        const qint64 taken = bytesRead() - before;
        // Removed before any check, since a failed check returns from the slot and would leave the
        // large file behind.
        QFile::remove(file);
        QVERIFY(!read.accepted());
        QCOMPARE(read.refusal->text, message);
#ifdef Q_OS_LINUX
        QVERIFY2(before >= 0 && taken < 1024 * 1024, qPrintable(QString::number(taken)));
#else
        Q_UNUSED(taken);
#endif
    }

    // Each row names an entry that is not a regular file; %1 is later filled with the path exactly
    // as passed to the reader. The dangling link instead reads as a file that does not exist.
    void entriesThatAreNotRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("link to /dev/zero")
            << u"zero.dat"_s << u"« %1 » n'est pas un fichier ordinaire."_s;
        QTest::newRow("link to /dev/urandom")
            << u"hasard.dat"_s << u"« %1 » n'est pas un fichier ordinaire."_s;
        QTest::newRow("FIFO") << u"tube.dat"_s << u"« %1 » n'est pas un fichier ordinaire."_s;
        QTest::newRow("folder") << u"dossier.dat"_s << u"« %1 » n'est pas un fichier ordinaire."_s;
        QTest::newRow("dangling link")
            << u"perdu.dat"_s
            << u"Le fichier « %1 » ne peut pas être ouvert : il n'existe pas ou plus."_s;
    }

    void entriesThatAreNotRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
#ifndef Q_OS_UNIX
        // Only the folder row can be built on systems that are not Unix.
        if (name != u"dossier.dat")
            QSKIP("devices, FIFOs and symbolic links are POSIX (QFile::link makes shortcuts on "
                  "Windows)");
#endif
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        // The one regular file, against which the window's input list is checked at the end.
        writeFile(dir.filePath(u"vrai.dat"_s), "Varnel : 1 x 2 - a\r\n");
#ifdef Q_OS_UNIX
        if (name == u"zero.dat")
            QVERIFY(QFile::link(u"/dev/zero"_s, file));
        if (name == u"hasard.dat")
            QVERIFY(QFile::link(u"/dev/urandom"_s, file));
        // A FIFO with no writer, which an ordinary open for reading would wait on.
        if (name == u"tube.dat")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        if (name == u"perdu.dat")
            QVERIFY(QFile::link(dir.filePath(u"absent"_s), file));
#endif
        if (name == u"dossier.dat")
            QVERIFY(QDir(dir.path()).mkdir(name));

        QElapsedTimer clock;
        clock.start();
        const auto read = contour::readHalfContour(file);
        QVERIFY(clock.elapsed() < 5000); // never blocked on a FIFO nor fed without end
        QVERIFY(!read.accepted());
        QCOMPARE(read.refusal->text, message.arg(file));

        // The input list offers only the regular file.
        openWindow(dir.path());
        // Entries named *.dat that are not regular files are left out of the list.
        QCOMPARE(ui(*w_).File_In->names(), QStringList{u"vrai.dat"_s});
    }

    // Each row gives a raw first line, the label text it must produce and the title expected after
    // processing; an empty title skips processing.
    void commentsReachTheLabel_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        // The length 21 keeps the two NUL bytes, which a plain string literal would stop at.
        QTest::newRow("NUL bytes")
            << QByteArray("Varnel : 1 x 2 - a\0b\0", 21)
            << QStringLiteral("Varnel : 1 x 2 - a%1b%1").arg(QChar(0)) << wholeTitle(u"1 x 4"_s);
        // The expected label reads each byte as Latin-1 when the line is not valid UTF-8: 0xC3
        // shows as Ã and 0xE9 as é.
        QTest::newRow("invalid UTF-8") << QByteArray("Varnel : 1 x 2 - \xc3\x28 caf\xe9")
                                       << u"Varnel : 1 x 2 - Ã( café"_s << wholeTitle(u"1 x 4"_s);
        QTest::newRow("markup stays text")
            << QByteArray("Varnel : 1 x 2 - <b>gras</b> &amp;")
            << u"Varnel : 1 x 2 - <b>gras</b> &amp;"_s << wholeTitle(u"1 x 4"_s);
        // 17 header characters plus 200000 give 200017 bytes, under the 262144-byte line limit, so
        // the file loads.
        const QByteArray longLine = "Varnel : 1 x 2 - " + QByteArray(200000, 'x');
        QTest::newRow("200 000 characters")
            << longLine << QString::fromLatin1(longLine) << QString();
    }

    void commentsReachTheLabel()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"demi.dat"_s),
                  line + "\r\n1 -0.1\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n0.5 -0.05\r\n");
        openWindow(dir.path());
        QVERIFY(clickEntry(ui(*w_).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), label);
        // Plain text keeps the markup row's tags from being rendered.
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->textFormat(), Qt::PlainText);
        w_->repaint(); // drawn without trouble, however long
        if (!title.isEmpty()) {
            QVERIFY(press(ui(*w_).Bt_Process));
            QCOMPARE(w_->state().Commentaire_Out, title);
        }
    }

    void commentTooLongForATitle()
    {
        QTemporaryDir dir;
        // The header's 17 characters plus 40000 give the 40017 checked below: the load accepts it,
        // only processing refuses it.
        writeFile(dir.filePath(u"demi.dat"_s), "Varnel : 1 x 2 - " + QByteArray(40000, 'x') +
                                                   "\r\n1 -0.1\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n");
        openWindow(dir.path());
        QVERIFY(clickEntry(ui(*w_).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text().size(), 40017);
        QVERIFY(press(ui(*w_).Bt_Process));
        // Exactly one message: the refusal, and nothing more.
        QCOMPARE(messages_.shown.size(), 1);
        QVERIFY(messages_.shown[0].text.startsWith(
            u"Le commentaire du fichier ne peut pas être lu : il est trop long."_s));
        QCOMPARE(describe(*w_),
                 u"charge on, process off, sortie fermée, indicateurs [Generer], placeholder"_s);
    }

    void fileVanishedSinceListed()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"fugace.dat"_s), "Varnel : 1 x 2 - a\r\n");
        openWindow(dir.path());
        QVERIFY(clickEntry(ui(*w_).File_In, u"fugace.dat"_s));
        // Removed after it was listed and selected, so only the load finds it gone.
        QVERIFY(QFile::remove(dir.filePath(u"fugace.dat"_s)));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(
            messages_.shown[0].text,
            QStringLiteral("Le fichier « %1 » ne peut pas être ouvert : il n'existe pas ou plus.")
                .arg(native(dir.filePath(u"fugace.dat"_s))));
        // After the failed load the load button is off, as no file is selected any more.
        QCOMPARE(describe(*w_),
                 u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s);
    }

    void symbolicLinkLoop()
    {
#ifndef Q_OS_UNIX
        QSKIP("QFile::link makes shortcuts (.lnk), not symbolic links, on Windows");
#else
        QTemporaryDir dir;
        // The link points at its own folder, so each level opens the same folder under a longer
        // path.
        QVERIFY(QFile::link(u"."_s, dir.filePath(u"boucle"_s)));
        openWindow(dir.path());
        // Open the subfolder, the last entry of that name (those above are the way back), as
        // long as one is offered.
        int depth = 0;
        for (; depth < 200; ++depth) {
            const QStringList shown = ui(*w_).Dir_In->texts();
            // The list shows the way back above the current row and subfolders below it: with 5
            // texts and the current folder at row 3, 5 − 3 − 1 = 1 subfolder.
            const int subfolders = int(shown.size()) - ui(*w_).Dir_In->currentIndex().row() - 1;
            if (!shown.contains(u"boucle"_s) || subfolders == 0)
                break;
            ui(*w_).Dir_In->setCurrentIndex(
                ui(*w_).Dir_In->model()->index(int(shown.lastIndexOf(u"boucle"_s)), 0));
            QTest::keyClick(ui(*w_).Dir_In, Qt::Key_Return);
            QVERIFY(settle(*w_));
        }
        // The system stops resolving the link after 40 levels: the list then offers it no more.
        QVERIFY2(depth > 0 && depth < 200, qPrintable(QString::number(depth)));
        QVERIFY2(messages_.shown.isEmpty(), qPrintable(messages_.shown.value(0).text));
        // Each level entered adds one "/boucle" to the path.
        QCOMPARE(ui(*w_).Dir_In->path().count(u"/boucle"_s), depth);
        QCOMPARE(ui(*w_).File_In->folder(), ui(*w_).Dir_In->path());
        // The top of the list still leads out of the loop.
        QVERIFY(doubleClickEntry(ui(*w_).Dir_In, QFileInfo(dir.path()).fileName()));
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir.path()));
#endif
    }

    // A folder of 100 000 entries, half of them .dat files: entered from another folder, and
    // the program started on a file inside it. The folder is read on a worker and handed to the
    // lists in one piece; the window's thread never goes 100 ms without answering.
    void folderWithHundredThousandEntries()
    {
#ifdef Q_OS_WIN
        // Wine makes a file in about 3 ms: a tenth of the folder keeps the test within minutes.
        constexpr int kEntries = 10000;
#else
        // Elsewhere the full hundred thousand entries.
        constexpr int kEntries = 100000;
#endif
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"plein"_s));
        // Even numbers end in .dat and odd ones in .txt, so f000007 is a .txt and half the entries
        // are listed.
        for (int i = 0; i < kEntries; ++i) {
            QFile file(dir.filePath(QStringLiteral("plein/f%1.%2")
                                        .arg(i, 6, 10, QChar(u'0'))
                                        .arg(i % 2 ? u"txt" : u"dat")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString first = dir.filePath(u"plein/f000000.dat"_s);
        // The first entry gets real content so the window can load it at the end.
        writeFile(first, fixture("demi_exemple.dat"));
        // The window's own patience: the folder takes longer than that to read.
        VolumeWorkers::setPatience(VolumeWorkers::kPatience);
        // The guard restores the tests' deadline when the slot returns, including on a failed
        // check.
        const auto patient =
            qScopeGuard([] { VolumeWorkers::setPatience(VolumeWorkers::kDeadline); });

        openWindow(dir.path());
        // Longest stall allowed, in milliseconds, on top of what machineStall() gives.
        const qint64 bar = 100 + machineStall();
        QElapsedTimer clock;
        clock.start();
        StallWatch entering;
        QVERIFY(doubleClickEntry(ui(*w_).Dir_In, u"plein"_s));
        QVERIFY(settle(*w_));
        const qint64 listed = clock.elapsed();
        QCOMPARE(ui(*w_).File_In->names().size(), kEntries / 2);
        QCOMPARE(ui(*w_).File_In->names().value(0), u"f000000.dat"_s);
        VERIFY_STALL_UNDER(entering, bar);

        clock.restart();
        // Replacing the pointer destroys the first window before the new one is checked.
        w_ = showWindow(dir.filePath(u"plein"_s), messages_);
        QVERIFY(w_);
        const qint64 shown = clock.elapsed();
        StallWatch starting;
        w_->openFile(first);
        QVERIFY(settle(*w_));
        QCOMPARE(ui(*w_).File_In->selectedName(), u"f000000.dat"_s);
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        VERIFY_STALL_UNDER(starting, bar);
        QVERIFY(messages_.shown.isEmpty());
        qInfo("%d entries: entered in %lld ms (longest stall %lld ms); the window on a file "
              "inside shown in %lld ms, the file loaded (longest stall %lld ms); bar %lld ms",
              kEntries, listed, entering.worst(), shown, starting.worst(), bar);
    }

    void driveUnmountedWhileSelected()
    {
        QTemporaryDir dir;
        const QString stick = dir.filePath(u"cle"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"cle"_s));
        writeFile(stick + u"/demi.dat"_s, fixture("demi_exemple.dat"));
        messages_.shown.clear();
        w_ = std::make_unique<Varnel_Entier>(
            Drives({{driveRootOf(stick), QString()}, {stick, u"CLE"_s}}, dir.path()), &messages_);
        ui(*w_).Drv_In->setCurrentIndex(1);
        QCOMPARE(ui(*w_).Dir_In->path(), stick);
        QVERIFY(ui(*w_).File_In->selectName(u"demi.dat"_s));
        QVERIFY(QDir(stick).removeRecursively()); // the stick is pulled out
        ui(*w_).Drv_In->setCurrentIndex(0);
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir.path()));
        ui(*w_).Drv_In->setCurrentIndex(1);
        // Choosing the vanished drive gives one message, and the window stays on the drive and
        // folder it had.
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le lecteur « %1 » n'est pas prêt : il n'existe pas ou plus.")
                     .arg(native(stick)));
        QCOMPARE(ui(*w_).Drv_In->drive(), driveRootOf(stick));
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir.path()));
        QCOMPARE(ui(*w_).File_In->folder(), QDir::cleanPath(dir.path()));
        // The file chosen on the stick is gone too: its load is refused, nothing else happens.
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(messages_.shown.size(), 2);
        QVERIFY(messages_.shown[1].text.endsWith(u"il n'existe pas ou plus."_s));
    }

    // Each row names a fault and the reason that ends the message; %1 in a reason is filled with
    // the output folder, shown natively.
    void savingFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("output folder vanished")
            << u"vanished"_s << u"le dossier « %1 » n'existe pas."_s;
        QTest::newRow("empty name") << u"empty"_s << u"aucun nom de fichier n'est donné."_s;
        QTest::newRow("name of a folder") << u"folder"_s << u"ce nom est celui d'un dossier."_s;
        // A separator in the name, which Windows forbids: refused on every system.
        QTest::newRow("separator leading nowhere")
            << u"nowhere"_s << testing::kWindowsForbiddenCharacters;
        QTest::newRow("disk full device") << u"device"_s << u"ce n'est pas un fichier ordinaire."_s;
        QTest::newRow("file-size limit")
            << u"limit"_s << u"le fichier dépasse la taille permise."_s;
        QTest::newRow("read-only file system")
            << u"readonly"_s
            << u"impossible d'écrire dans le dossier « %1 » : le support est en lecture seule."_s;
    }

    void savingFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"demi.dat"_s), fixture("demi_exemple.dat"));
        QVERIFY(QDir(dir.path()).mkdir(u"sortie"_s));
        const QString existing = dir.filePath(u"sortie/existant.dat"_s);
        writeFile(existing, "earlier");
        openWindow(dir.path());
        // Requires demi.dat in the window's start folder, which this slot writes just above.
        generate();
        QVERIFY(doubleClickEntry(ui(*w_).Dir_Out, u"sortie"_s));
        QVERIFY(clickEntry(ui(*w_).File_Out, u"existant.dat"_s));
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"existant.dat"_s);
        QString folder = dir.filePath(u"sortie"_s);

#ifdef Q_OS_UNIX
        // The soft and hard file-size limits are kept to be restored after the save, whatever the
        // row.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
#else
        if (fault == u"device" || fault == u"limit" || fault == u"readonly")
            QSKIP("/dev/full, file-size limits and mount namespaces are Linux's");
#endif
        if (fault == u"vanished") {
            // The existing file is moved out first, so its "earlier" contents can still be checked
            // after the folder is deleted.
            QVERIFY(QFile::rename(existing, dir.filePath(u"existant.dat"_s)));
            QVERIFY(QDir(folder).removeRecursively());
        } else if (fault == u"empty") {
            ui(*w_).Txt_File_Out->clear();
        } else if (fault == u"folder") {
            QVERIFY(QDir(folder).mkdir(u"sous"_s));
            ui(*w_).Txt_File_Out->setText(u"sous"_s);
        } else if (fault == u"nowhere") {
            ui(*w_).Txt_File_Out->setText(u"nulle/part.dat"_s);
        } else if (fault == u"device") {
            // On /dev/full every write fails for lack of space; the save must refuse it as a
            // device instead.
            QVERIFY(openFolder(*w_, ui(*w_).Dir_Out, u"/dev"_s));
            folder = u"/dev"_s;
            ui(*w_).Txt_File_Out->setText(u"full"_s);
        } else if (fault == u"limit") {
#ifdef Q_OS_UNIX
            // The signal as a shell leaves it: the save itself must keep it from ending the
            // program.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small = saved;
            // Only the soft limit drops to 512 bytes; the hard limit is kept, so the saved limits
            // can be restored.
            small.rlim_cur = 512;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
#endif
        } else if (fault == u"readonly") {
            const QString readOnly = qEnvironmentVariable("VARNEL_READONLY_DIR");
            // Without a read-only mount the row cannot run and is reported as not run here.
            if (readOnly.isEmpty())
                NOT_RUN_HERE("needs VARNEL_READONLY_DIR, a read-only file system holding "
                             "existant.dat (CTest mounts one)");
            QVERIFY(openFolder(*w_, ui(*w_).Dir_Out, readOnly));
            folder = readOnly;
        }
        // A failed save must leave the window's state exactly as it was.
        const QString before = describe(*w_);
        const QString target = native(folder) + QDir::separator() + ui(*w_).Txt_File_Out->text();
        // What the save must not change: the moved file when the folder vanished, the existing
        // file on the read-only mount, and otherwise existant.dat in sortie.
        const QByteArray kept = contents(fault == u"vanished"   ? dir.filePath(u"existant.dat"_s)
                                         : fault == u"readonly" ? target
                                                                : existing);
        // Cleared so the only message counted is the save's.
        messages_.shown.clear();
        QVERIFY(press(ui(*w_).Bt_Sauve));
#ifdef Q_OS_UNIX
        ::setrlimit(RLIMIT_FSIZE, &saved);
#endif

        QCOMPARE(messages_.shown.size(), 1);
        const Message& message = messages_.shown[0];
        QCOMPARE(message.style, MessageStyle::Critical);
        QCOMPARE(message.title, u"Sauvegarde impossible"_s);
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2")
                     .arg(target, reason.contains(u"%1"_s) ? native(reason.arg(folder)) : reason));
        QCOMPARE(describe(*w_), before);
        // Neither the size limit nor the read-only mount may leave a partly written target.
        if (fault == u"limit" || fault == u"readonly")
            QCOMPARE(contents(target), kept);
        // The file first written as "earlier" must keep those contents; the device and read-only
        // rows do not save to it.
        if (fault != u"device" && fault != u"readonly")
            QCOMPARE(contents(fault == u"vanished" ? dir.filePath(u"existant.dat"_s) : existing),
                     QByteArray("earlier"));
#ifdef Q_OS_UNIX
        struct stat info
        {
        };
        // The failed save must not have replaced /dev/full with a regular file.
        QCOMPARE(::stat("/dev/full", &info), 0);
        QVERIFY(S_ISCHR(info.st_mode));
#endif
    }
};

// The generated main creates the application object and runs every private slot in order.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
