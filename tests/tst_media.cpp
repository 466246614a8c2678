// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Conversions onto the media users carry files on, each through Debian's own driver: an exFAT
// and a FAT32 USB stick (exfat-fuse, fusefat), an NTFS disk shared with Windows (ntfs-3g), all on
// loop devices, an SSH share (sshfs, to this machine's SFTP server) and an SMB share (smbd,
// mounted with rclone), which with_media.sh mounts in a mount namespace of the test's own. One
// table of media for each case.

#include "NotRunHere.h"
#include "ProgramRun.h"
#include "TestFiles.h"

#include "contour/FileWrite.h"
#include "contour/Folder.h"
#include "contour/Medium.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <initializer_list>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

// Whether each medium tells names apart by their case, as its driver has it.
struct Medium
{
    const char* name;
    const char* variable; // where with_media.sh says it is mounted
    const char* row;      // the row of the table of media (Medium_unix.cpp) it is
    bool foldsCase;
    bool clearsLeftovers; // a disk or stick of this machine, whose locks this kernel holds
    bool refusesColon;    // the FAT family's names
    // What the run told is on the medium when the run ends (a stick's image, a share's server),
    // whole. rclone with its cache of writes sends files to the server a few seconds later.
    bool holdsAtExit;
};

constexpr char kFuseDisk[] = "FUSE on a disk of this machine (fuseblk: exfat-fuse, ntfs-3g)";
constexpr char kRclone[] = "share through rclone (SMB, cloud)";

constexpr Medium kMedia[] = {
    {"exFAT stick (exfat-fuse)", "VARNEL_MEDIA_EXFAT", kFuseDisk, true, true, true, true},
    // fusefat reads its stick itself, but its mount type says it is a stick of this machine.
    {"FAT32 stick (fusefat)", "VARNEL_MEDIA_FAT", "FAT through fusefat", true, true, true, true},
    {"NTFS disk (ntfs-3g)", "VARNEL_MEDIA_NTFS", kFuseDisk, false, true, false, true},
    {"SSH share (sshfs)", "VARNEL_MEDIA_SSHFS", "SSH share (sshfs)", false, false, false, true},
    // The server folds case, which rclone's lookups do not show; rclone stores « : » as « ： ».
    {"SMB share (smbd, rclone)", "VARNEL_MEDIA_SMB", kRclone, true, false, false, true},
    {"SMB share (smbd, rclone with its cache)", "VARNEL_MEDIA_SMB_CACHED", kRclone, true, false,
     false, false},
};

// What a medium's driver hides (a file still open when it lost its name) or a run left beside.
QStringList litter(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(u".fuse_hidden"_s) || name.startsWith(u".varnel-"_s) ||
            name.startsWith(u".nfs"_s))
            found << name;
    }
    return found;
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT

    QString root_; // a fresh folder of the medium of the current row

    Run run(const QStringList& arguments, const QString& in)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(in);
        process.start(QStringLiteral(VARNEL_PROGRAM), arguments);
        return waitForRun(process);
    }

    void media_data()
    {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<bool>("foldsCase");
        QTest::addColumn<bool>("clearsLeftovers");
        QTest::addColumn<bool>("refusesColon");
        QTest::addColumn<QString>("absent"); // the packages it needs that are not installed
        QTest::addColumn<bool>("holdsAtExit");
        QTest::addColumn<QString>("copy"); // how with_media.sh --copie takes a copy of it
        QTest::addColumn<QString>("row");
        for (const Medium& medium : kMedia)
            QTest::newRow(medium.name)
                << qEnvironmentVariable(medium.variable) << medium.foldsCase
                << medium.clearsLeftovers << medium.refusesColon
                << qEnvironmentVariable((QByteArray(medium.variable) + "_ABSENT").constData())
                << medium.holdsAtExit
                << qEnvironmentVariable((QByteArray(medium.variable) + "_COPY").constData())
                << QString::fromUtf8(medium.row);
    }

    // A fresh folder on the medium of the row (root_), or the reason it cannot be tried (root_
    // then empty, and the case skipped).
    void enterMedium()
    {
        root_.clear();
        QFETCH(QString, mount);
        QFETCH(QString, absent);
        if (mount.isEmpty() && !absent.isEmpty())
            NOT_RUN_HERE_BECAUSE(u"this medium needs Debian's "_s + absent +
                                 u", which is not installed here (scripts/deps.sh says when the "
                                 u"release lacks it)"_s);
        if (mount.isEmpty())
            NOT_RUN_HERE("this medium could not be mounted here (with_media.sh: a mount namespace, "
                         "loop devices, and the driver, Debian's exfat-fuse, fusefat, ntfs-3g, "
                         "sshfs with openssh-sftp-server, or samba and rclone in a network "
                         "namespace)");
        static int count = 0;
        root_ = QStringLiteral("%1/essai-%2").arg(mount).arg(++count);
        QVERIFY(QDir().mkpath(root_));
    }

private slots:
    void initTestCase()
    {
        char ours[64] = {};
        const QByteArray outer = qgetenv("VARNEL_OUTER_MOUNTS");
        if (outer.isEmpty() || ::readlink("/proc/self/ns/mnt", ours, sizeof ours - 1) < 0 ||
            outer == ours)
            NOT_RUN_HERE("the media are mounted only in a mount namespace of the test's own, "
                         "which CTest makes (with_media.sh)");
    }

    // Each medium is known for what it is, through its real driver: its row of the table of
    // media, and how its names compare; none holds an earlier file open across its rename.
    void eachMediumIsKnown_data() { media_data(); }
    void eachMediumIsKnown()
    {
        QFETCH(QString, row);
        QFETCH(bool, foldsCase);
        QFETCH(bool, clearsLeftovers);
        enterMedium();
        if (root_.isEmpty())
            return;
        const auto folder = contour::Folder::open(root_);
        QVERIFY(folder);
        QCOMPARE(QString::fromUtf8(folder->medium().name), row);
        QCOMPARE(folder->foldsCase(), foldsCase);
        QCOMPARE(folder->medium().locksSeenByEveryRun, clearsLeftovers);
        QVERIFY(!folder->medium().holdsEarlierAcrossRename);
        QCOMPARE(litter(root_), QStringList()); // trying its names left nothing
    }

    // A half contour whose name differs from its whole contour's only in case: on a medium that
    // ignores case the whole contour would take its place, so it is refused, naming both, and
    // the input stays byte for byte. Elsewhere both are kept.
    void anInputNamedLikeItsOutput_data() { media_data(); }
    void anInputNamedLikeItsOutput()
    {
        QFETCH(bool, foldsCase);
        enterMedium();
        if (root_.isEmpty())
            return;
        const QString input = root_ + u"/VARNEL ENTIER 12 X 180.DAT"_s;
        writeFile(input, fixture("demi_exemple.dat"));
        const Run done = run({u"-c"_s, u"VARNEL ENTIER 12 X 180.DAT"_s}, root_);
        QCOMPARE(contents(input), fixture("demi_exemple.dat"));
        if (foldsCase) {
            QCOMPARE(done.status, 1);
            QCOMPARE(done.out, QString());
            QCOMPARE(done.err,
                     u"VARNEL ENTIER 12 X 180.DAT : Sauvegarde impossible : Le fichier « ./Varnel "
                     u"entier 12 x 180.dat » n'a pas été enregistré : c'est « VARNEL ENTIER 12 X "
                     u"180.DAT », un des fichiers à convertir, que « VARNEL ENTIER 12 X 180.DAT » "
                     u"aurait remplacé.\n"_s);
        } else {
            QCOMPARE(done.status, 0);
            QCOMPARE(contents(root_ + u"/Varnel entier 12 x 180.dat"_s),
                     fixture("entier_exemple.dat"));
        }
    }

    // One folder named in two cases in one run: on a medium that ignores case, the second whole
    // contour would replace the first, so it is refused; elsewhere they are two folders.
    void oneFolderInTwoCases_data() { media_data(); }
    void oneFolderInTwoCases()
    {
        QFETCH(bool, foldsCase);
        enterMedium();
        if (root_.isEmpty())
            return;
        // Made in both cases, as a user would: a medium that ignores case makes one folder (and
        // rclone, which does not see that its server does, shows two).
        QVERIFY(QDir().mkpath(root_ + u"/Dossier"_s));
        QVERIFY(QDir().mkpath(root_ + u"/DOSSIER"_s));
        writeFile(root_ + u"/Dossier/a.dat"_s, fixture("demi_exemple.dat"));
        writeFile(root_ + u"/DOSSIER/b.dat"_s, fixture("demi_exemple.dat"));
        const Run done = run({u"-c"_s, u"Dossier/a.dat"_s, u"DOSSIER/b.dat"_s}, root_);
        QCOMPARE(done.out.count(u'\n'), foldsCase ? 1 : 2);
        QCOMPARE(done.status, foldsCase ? 1 : 0);
        if (foldsCase)
            QVERIFY2(done.err.contains(u"il vient d'être écrit pour « Dossier/a.dat »"_s),
                     qPrintable(done.err));
        QCOMPARE(contents(root_ + u"/Dossier/a.dat"_s), fixture("demi_exemple.dat"));
        QCOMPARE(contents(root_ + u"/Dossier/Varnel entier 12 x 180.dat"_s),
                 fixture("entier_exemple.dat"));
    }

    // The whole contours of an earlier run replaced: each by a new file put in place whole (a
    // medium with no modes, owners or extended attributes keeps them all), never written over
    // in place; and a larger contents than the earlier file's is never taken for a full disk.
    void earlierOutputsReplaced_data() { media_data(); }
    void earlierOutputsReplaced()
    {
        enterMedium();
        if (root_.isEmpty())
            return;
        writeFile(root_ + u"/demi.dat"_s, fixture("demi_exemple.dat"));
        const QString output = root_ + u"/Varnel entier 12 x 180.dat"_s;
        writeFile(output, "earlier\r\n");
        for (int round = 0; round < 2; ++round) {
            const Run done = run({u"-c"_s, u"demi.dat"_s}, root_);
            QCOMPARE(done.err, QString());
            QCOMPARE(done.out, u"demi.dat → ./Varnel entier 12 x 180.dat : 31 points\n"_s);
            QCOMPARE(done.status, 0);
            QCOMPARE(contents(output), fixture("entier_exemple.dat"));
        }
        QCOMPARE(QDir(root_).entryList({u".varnel-*"_s}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // What a killed run left beside its files: on a disk of this machine, whose locks this
    // kernel holds, the next run clears it at once; on a share or a FUSE file system with no
    // device of this machine, where a run elsewhere may still write it, once a day old.
    void leftoversOfAKilledRun_data() { media_data(); }
    void leftoversOfAKilledRun()
    {
        QFETCH(bool, clearsLeftovers);
        enterMedium();
        if (root_.isEmpty())
            return;
        const QString leftover = root_ + u"/.varnel-4242-00000000cafe1234.tmp"_s;
        writeFile(leftover, "half");
        writeFile(root_ + u"/demi.dat"_s, fixture("demi_exemple.dat"));
        const Run done = run({u"-c"_s, u"demi.dat"_s}, root_);
        QCOMPARE(done.status, 0);
        QCOMPARE(QFile::exists(leftover), !clearsLeftovers);
    }

    // A name the medium refuses (exFAT and FAT forbid « : ») is said so, not « il n'existe
    // pas »; a medium that takes it keeps it. The program's own saves refuse such names first
    // (they are Windows'); this writes past that check, as a file handed to the writer would.
    void aNameTheMediumRefuses_data() { media_data(); }
    void aNameTheMediumRefuses()
    {
        QFETCH(bool, refusesColon);
        enterMedium();
        if (root_.isEmpty())
            return;
        const QString name = root_ + u"/a:b.dat"_s;
        const contour::WriteResult result = contour::writeKeepingIdentity(name, "new\r\n");
        if (refusesColon) {
            QCOMPARE(result.outcome, contour::WriteResult::Outcome::Refused);
            QCOMPARE(result.reason, u"ce support n'accepte pas ce nom."_s);
            QCOMPARE(QDir(root_).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else {
            QCOMPARE(result.outcome, contour::WriteResult::Outcome::Written);
            QCOMPARE(contents(name), QByteArray("new\r\n"));
        }
    }

    // What a medium holds the moment a run has told its files, as a stick pulled out then holds
    // it: a copy taken at once, its driver stopped meanwhile (with_media.sh --copie). Every file
    // told is there byte for byte, new or in place of an earlier one, and nothing is beside it:
    // no file its driver hid (.fuse_hidden…: a file still open when it lost its name) and no
    // temporary file; after new files, a group of replacements, one replacement and a single
    // save alike.
    void whatACopyAtExitHolds_data() { media_data(); }
    void whatACopyAtExitHolds()
    {
        QFETCH(QString, mount);
        QFETCH(bool, holdsAtExit);
        QFETCH(QString, copy);
        enterMedium();
        if (root_.isEmpty())
            return;
        const QStringList how = copy.split(u' ');
        QVERIFY2(how.size() == 3, "with_media.sh found no driver to stop for this medium");
        const QString script = qEnvironmentVariable("VARNEL_MEDIA_SCRIPT");
        const QString relative = root_.sliced(mount.size());
        QTemporaryDir local;
        QStringList inputs;
        for (int i = 1; i <= 20; ++i) {
            inputs << local.filePath(QStringLiteral("d%1.dat").arg(i));
            writeFile(inputs.back(), numberedHalfContour(i));
        }
        const QByteArray earlier = "earlier\r\n";
        struct Case
        {
            const char* name;
            int files; // converted by one run; none: one file saved as the window saves it
            bool replacing;
        };
        for (const Case& step : {Case{"new files", 20, false}, Case{"a group replacing", 20, true},
                                 Case{"one replacing", 1, true}, Case{"a single save", 0, true}}) {
            const QString folder = root_ + u'/' + QString::fromLatin1(step.name);
            QVERIFY(QDir().mkpath(folder));
            const int count = qMax(step.files, 1);
            const auto output = [&](int i) {
                return step.files == 0
                           ? folder + u"/seul.dat"_s
                           : QStringLiteral("%1/Varnel entier %2 x 180.dat").arg(folder).arg(i);
            };
            if (step.replacing) {
                for (int i = 1; i <= count; ++i)
                    writeFile(output(i), earlier);
                ::sync(); // on the device before the run, as a stick used again holds them
            }
            if (step.files == 0) {
                const contour::WriteResult saved =
                    contour::writeKeepingIdentity(output(1), numberedHalfContour(7));
                QCOMPARE(saved.outcome, contour::WriteResult::Outcome::Written);
            } else {
                const Run done =
                    run(QStringList{u"-o"_s, folder} + inputs.mid(0, step.files), local.path());
                QCOMPARE(done.err, QString());
                QCOMPARE(done.status, 0);
            }
            // Taken at once, as the run has ended.
            static int copies = 0;
            const QString shown = QStringLiteral("%1/m-copie-%2")
                                      .arg(qEnvironmentVariable("VARNEL_MEDIA_WORK"))
                                      .arg(++copies);
            QProcess taking;
            taking.start(u"sh"_s, {script, u"--copie"_s, how.at(0), how.at(1), how.at(2), shown});
            QVERIFY(taking.waitForFinished(60000));
            QCOMPARE(taking.exitCode(), 0);
            const auto release = qScopeGuard([&] {
                QProcess::execute(u"sh"_s, {script, u"--lacher"_s, shown});
            });
            const QString copied = shown + relative + u'/' + QString::fromLatin1(step.name);
            for (int i = 1; i <= count; ++i) {
                const QByteArray live = contents(output(i));
                const QByteArray held = contents(copied + output(i).sliced(folder.size()));
                if (holdsAtExit)
                    QVERIFY2(held == live, qPrintable(QStringLiteral("%1, file %2: %3")
                                                          .arg(QString::fromLatin1(step.name))
                                                          .arg(i)
                                                          .arg(QString::fromLatin1(held))));
                else // sent later: never a torn file meanwhile
                    QVERIFY2(held == live || (step.replacing && held == earlier) ||
                                 !QFile::exists(copied + output(i).sliced(folder.size())),
                             qPrintable(QString::fromLatin1(held)));
            }
            QCOMPARE(litter(copied), QStringList());
            QCOMPARE(litter(folder), QStringList());
        }
    }

    // A stick pulled out while a run converts 2000 files onto it (its driver ended): the run
    // stops with one line naming the medium and how many files were left, not one per file.
    void aStickPulledOut()
    {
        const QString stick = qEnvironmentVariable("VARNEL_MEDIA_PULLED");
        const qint64 driver = qEnvironmentVariableIntValue("VARNEL_MEDIA_PULLED_DRIVER");
        if (stick.isEmpty() && qEnvironmentVariableIsSet("VARNEL_MEDIA_PULLED_ABSENT"))
            NOT_RUN_HERE_BECAUSE(u"the stick to pull out needs Debian's "_s +
                                 qEnvironmentVariable("VARNEL_MEDIA_PULLED_ABSENT") +
                                 u", which is not installed here"_s);
        if (stick.isEmpty() || driver <= 0)
            NOT_RUN_HERE("no stick to pull out could be mounted here (with_media.sh)");
        // Enough files that the run is still under way when the stick goes (2000 take it about
        // 3 s there).
        constexpr int kFiles = 2000;
        QVERIFY(QDir().mkpath(stick + u"/demis"_s));
        QVERIFY(QDir().mkpath(stick + u"/entiers"_s));
        QStringList files;
        for (int i = 1; i <= kFiles; ++i) {
            const QString name = QStringLiteral("demis/d%1.dat").arg(i);
            writeFile(stick + u'/' + name, numberedHalfContour(i));
            files << name;
        }
        QProcess process;
        process.setWorkingDirectory(stick);
        process.start(QStringLiteral(VARNEL_PROGRAM), QStringList{u"-o"_s, u"entiers"_s} + files);
        QVERIFY(process.waitForStarted());
        // Once the run has told a first file, the stick goes.
        QVERIFY(process.waitForReadyRead(20000));
        QCOMPARE(::kill(pid_t(driver), SIGKILL), 0);
        const Run done = waitForRun(process);
        QCOMPARE(done.status, 1);
        const QStringList lines = done.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.size() <= 4, qPrintable(done.err));
        QVERIFY2(lines.last().startsWith(
                     QStringLiteral("varnel-entier : le support de « %1").arg(stick)),
                 qPrintable(lines.last()));
        QVERIFY2(lines.last().contains(u"ne répond plus : le support n'est plus connecté"_s),
                 qPrintable(lines.last()));
        QVERIFY2(lines.last().endsWith(u" fichiers non convertis."_s), qPrintable(lines.last()));
        const int told = int(done.out.count(u'\n')) + int(lines.size()) - 1;
        const int left = lines.last().section(u';', -1).trimmed().section(u' ', 0, 0).toInt();
        QCOMPARE(told + left, kFiles);
        qInfo("the stick pulled out after %d files told: %lld lines on the standard error, %d "
              "files left",
              told, qint64(lines.size()), left);
    }
};

QTEST_APPLESS_MAIN(TestMedia)
#include "tst_media.moc"
