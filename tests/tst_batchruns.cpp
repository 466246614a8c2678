// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Batches run as users run them: two at once into one folder, each the first process of its own
// process namespace (as two containers sharing a volume); thousands of files under the shell's
// usual descriptor limit; output piped into a reader that goes away; a signal at a random moment;
// a process limit that allows no thread; names that are not plain text. After each: every output
// holds its own contents, old or new, never another file's or a mixture; no temporary file is
// left; the lines and the exit status say what was done.

#include "NotRunHere.h"
#include "ProgramRun.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <initializer_list>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

// The half contours of a batch: count files titled « N x B », whose whole contours are
// « Varnel entier N x 2B.dat »; version changes the points, not the title.
QStringList makeInputs(const QString& folder, int count, int b, int version = 0)
{
    QDir().mkpath(folder);
    QStringList inputs;
    for (int n = 1; n <= count; ++n) {
        QByteArray body = QStringLiteral("Varnel : %1 x %2 - lot\r\n").arg(n).arg(b).toLatin1();
        for (int i = 20; i >= 0; --i) {
            const double x = i / 20.0;
            body += QByteArray::number(x, 'f', 5) + ' ' +
                    QByteArray::number(-(0.1 + 0.01 * version) * x * (1 - x), 'f', 5) + "\r\n";
        }
        inputs << QStringLiteral("%1/h%2.dat").arg(folder).arg(n);
        writeFile(inputs.back(), body);
    }
    return inputs;
}

QString outputName(int n, int b)
{
    return QStringLiteral("Varnel entier %1 x %2.dat").arg(n).arg(2 * b);
}

// Everything in a folder, hidden files included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QStringList temporaries(const QString& folder)
{
    return entries(folder).filter(u".varnel-"_s);
}

// The lines of the standard output, each « input → output : N points ».
QSet<QString> toldOutputs(const QString& out)
{
    QSet<QString> told;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        told.insert(line.section(u" → "_s, 1).section(u" : "_s, 0, 0));
    return told;
}

} // namespace

class TestBatchRuns : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;
    QString preload_; // the fault library, where LD_PRELOAD can name it

    QString program() const { return QStringLiteral(VARNEL_PROGRAM); }

    QProcessEnvironment environment(bool namedTemporaries) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        if (namedTemporaries) {
            // Temporary files refused a life without a name, as NFS refuses it.
            environment.insert(u"LD_PRELOAD"_s, preload_);
            environment.insert(u"VARNEL_NO_TMPFILE"_s, u"1"_s);
            environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) +
                                                      u":verify_asan_link_order=0"_s);
        }
        return environment;
    }

    // A complete run, to its end.
    Run convert(const QString& out, const QStringList& inputs)
    {
        QProcess process;
        process.setProcessEnvironment(environment(false));
        process.start(program(), QStringList{u"-o"_s, out} + inputs);
        return waitForRun(process);
    }

    // The bytes that each input's whole contour holds, from a complete run into its own folder.
    QList<QByteArray> reference(const QString& name, const QStringList& inputs, int b)
    {
        const QString folder = scratch_.filePath(u"reference-"_s + name);
        QDir().mkpath(folder);
        const Run done = convert(folder, inputs);
        if (done.status != 0)
            qWarning("reference run: %s", qPrintable(done.err));
        QList<QByteArray> bytes;
        for (int n = 1; n <= inputs.size(); ++n)
            bytes << contents(folder + u'/' + outputName(n, b));
        return bytes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral(FAULT_LIBRARY)));
        // LD_PRELOAD splits on blanks and colons, which a checkout's path may hold.
        preload_ = scratch_.filePath(u"libvarnel_faults.so"_s);
        QVERIFY(QFile::copy(QStringLiteral(FAULT_LIBRARY), preload_));
        QVERIFY2(!preload_.contains(u' ') && !preload_.contains(u':'), qPrintable(preload_));
    }

    // Two runs, each the first process of its own process namespace (so with the same process
    // number), into one folder, 300 files each, round after round, into an empty folder and over
    // their earlier outputs: every output holds its own input's whole contour, nothing is
    // refused, nothing else is left.
    void twoRunsIntoOneSharedFolder_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("temporary files without a name until placed") << false;
        QTest::newRow("named temporary files, as on NFS") << true;
    }

    void twoRunsIntoOneSharedFolder()
    {
        QFETCH(bool, named);
        if (QProcess::execute(u"unshare"_s, {u"-pf"_s, u"true"_s}) != 0)
            NOT_RUN_HERE("no process namespace can be made here (unshare -pf)");
        constexpr int kFiles = 300, kRounds = 8;
        const QStringList a = makeInputs(scratch_.filePath(u"a"_s), kFiles, 24);
        const QStringList b = makeInputs(scratch_.filePath(u"b"_s), kFiles, 25, 1);
        const QList<QByteArray> bytes[2] = {reference(u"a"_s, a, 24), reference(u"b"_s, b, 25)};
        QVERIFY(bytes[0].at(0).startsWith("Varnel : 1 x 48"));
        QTemporaryDir dir;
        const QString out = dir.filePath(u"partage"_s);
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) { // into an empty folder, then over what this round wrote
                QDir(out).removeRecursively();
                QVERIFY(QDir().mkpath(out));
            }
            QProcess runs[2];
            for (int side = 0; side < 2; ++side) {
                runs[side].setProcessEnvironment(environment(named));
                runs[side].start(u"unshare"_s,
                                 QStringList{u"-pf"_s, u"--"_s, program(), u"-o"_s, out} +
                                     (side == 0 ? a : b));
            }
            for (QProcess& run : runs) {
                const Run done = waitForRun(run);
                QCOMPARE(done.err, QString());
                QCOMPARE(done.status, 0);
            }
            const QString context = QStringLiteral("round %1").arg(round);
            QVERIFY2(temporaries(out).isEmpty(), qPrintable(context));
            QCOMPARE(entries(out).size(), 2 * kFiles);
            for (int n = 1; n <= kFiles; ++n) {
                QVERIFY2(contents(out + u'/' + outputName(n, 24)) == bytes[0].at(n - 1),
                         qPrintable(context + u", "_s + outputName(n, 24)));
                QVERIFY2(contents(out + u'/' + outputName(n, 25)) == bytes[1].at(n - 1),
                         qPrintable(context + u", "_s + outputName(n, 25)));
            }
        }
    }

    // 6,000 files over their earlier outputs, under the soft and hard limit of 1,024 open files
    // that most Linux systems give a shell, on a disk slow to free the replaced files (each
    // close of one takes a millisecond, as with online discard): nothing refused, run after run.
    void thousandsOfFilesUnderTheUsualDescriptorLimit()
    {
        constexpr int kFiles = 6000;
        const QStringList inputs = makeInputs(scratch_.filePath(u"mille"_s), kFiles, 24);
        QTemporaryDir dir;
        QVERIFY(convert(dir.path(), inputs).status == 0); // the earlier outputs
        int highest = 0;
        for (int run = 0; run < 3; ++run) {
            QProcess process;
            QProcessEnvironment slowDisk = environment(true);
            slowDisk.remove(u"VARNEL_NO_TMPFILE"_s);
            slowDisk.insert(u"VARNEL_FAULT"_s, u"slowclose:1000:0"_s);
            slowDisk.insert(u"VARNEL_FAULT_DIR"_s, dir.path());
            process.setProcessEnvironment(slowDisk);
            process.setChildProcessModifier([] {
                const rlimit usual{1024, 1024};
                ::setrlimit(RLIMIT_NOFILE, &usual);
            });
            process.start(program(), QStringList{u"-o"_s, dir.path()} + inputs);
            QVERIFY(process.waitForStarted());
            const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
            while (!process.waitForFinished(1))
                highest = qMax(highest, int(QDir(fds).entryList(QDir::System).size()));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(process.readAllStandardOutput().count('\n'), kFiles);
        }
        QCOMPARE(entries(dir.path()).size(), kFiles);
        QVERIFY(highest < 1024);
        qInfo(
            "6000 files over their earlier outputs, three runs under ulimit -n 1024, 1 ms to free "
            "each: at most %d descriptors open at once",
            highest);
    }

    // Output piped into « head -n 1 », which reads one line and leaves: the run stops, its
    // shell status is SIGPIPE's (141), every output is old or new, no temporary file is left.
    void aReaderThatGoesAway()
    {
        constexpr int kFiles = 2000;
        const QStringList old = makeInputs(scratch_.filePath(u"tete0"_s), kFiles, 24);
        const QStringList fresh = makeInputs(scratch_.filePath(u"tete1"_s), kFiles, 24, 1);
        const QList<QByteArray> bytes[2] = {reference(u"tete0"_s, old, 24),
                                            reference(u"tete1"_s, fresh, 24)};
        QTemporaryDir dir;
        for (int run = 0; run < 3; ++run) {
            QVERIFY(convert(dir.path(), old).status == 0);
            QProcess shell;
            shell.setProcessEnvironment(environment(false));
            shell.start(u"bash"_s,
                        QStringList{u"-c"_s, u"\"$@\" | head -n 1; exit \"${PIPESTATUS[0]}\""_s,
                                    u"bash"_s, program(), u"-o"_s, dir.path()} +
                            fresh);
            const Run done = waitForRun(shell);
            QCOMPARE(done.status, 141);
            QCOMPARE(done.out.count(u'\n'), 1);
            QVERIFY2(done.out.startsWith(fresh.at(0) + u" → "_s), qPrintable(done.out));
            QCOMPARE(temporaries(dir.path()), QStringList());
            int changed = 0;
            for (int n = 1; n <= kFiles; ++n) {
                const QByteArray now = contents(dir.filePath(outputName(n, 24)));
                QVERIFY2(now == bytes[0].at(n - 1) || now == bytes[1].at(n - 1),
                         qPrintable(outputName(n, 24)));
                changed += now == bytes[1].at(n - 1);
            }
            QVERIFY(changed >= 1); // the one told
        }
    }

    // SIGINT, SIGTERM and SIGHUP at random moments of a run over earlier outputs: the run ends
    // by that signal (or ends first), the files it told are exactly those it changed, each
    // output is old or new, and no temporary file is left.
    void signalsAtRandomMoments_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsAtRandomMoments()
    {
        QFETCH(int, signal);
        constexpr int kFiles = 2000;
        const QStringList old = makeInputs(scratch_.filePath(u"signal0"_s), kFiles, 24);
        const QStringList fresh = makeInputs(scratch_.filePath(u"signal1"_s), kFiles, 24, 1);
        const QList<QByteArray> bytes[2] = {reference(u"signal0"_s, old, 24),
                                            reference(u"signal1"_s, fresh, 24)};
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(convert(dir.path(), old).status == 0);
        const qint64 runTime = qMax<qint64>(timer.elapsed(), 20);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int stopped = 0;
        for (int trial = 0; trial < 6; ++trial) {
            const QString context = QStringLiteral("trial %1 (seed %2)").arg(trial).arg(seed);
            QVERIFY(convert(dir.path(), old).status == 0);
            QProcess process;
            process.setProcessEnvironment(environment(false));
            process.start(program(), QStringList{u"-o"_s, dir.path()} + fresh);
            QVERIFY(process.waitForStarted());
            QThread::usleep(random.bounded(quint32(runTime * 1000)));
            ::kill(pid_t(process.processId()), signal);
            QVERIFY(process.waitForFinished(60000));
            const QString out = QString::fromUtf8(process.readAllStandardOutput());
            const QString err = QString::fromUtf8(process.readAllStandardError());
            if (process.exitStatus() == QProcess::NormalExit) { // ended before the signal
                QCOMPARE(process.exitCode(), 0);
            } else {
                QCOMPARE(process.exitCode(), signal);
                ++stopped;
            }
            const QSet<QString> told = toldOutputs(out);
            for (int n = 1; n <= kFiles; ++n) {
                const QString output = dir.filePath(outputName(n, 24));
                const QByteArray now = contents(output);
                QVERIFY2(now == bytes[0].at(n - 1) || now == bytes[1].at(n - 1),
                         qPrintable(context + u": "_s + output));
                QVERIFY2(told.contains(output) == (now == bytes[1].at(n - 1)),
                         qPrintable(context + u": told and changed differ for "_s + output));
            }
            QVERIFY2(temporaries(dir.path()).isEmpty(), qPrintable(context));
            // Once it has converted (its handlers set), it says what it left.
            if (!told.isEmpty() && told.size() < kFiles)
                QVERIFY2(err.contains(u"varnel-entier : arrêté par "_s), qPrintable(err));
        }
        qInfo("6 signals (seed %u): %d runs stopped by it", seed, stopped);
    }

    // A second signal while a file is half-written: written in place, the program ends once the
    // file is whole; replaced, it ends at once, the earlier file as it was. The fault library
    // pauses the first write half-way, for two seconds.
    void aSecondSignalNeverTearsAFile_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("written in place (it has a second name)") << true;
        QTest::newRow("replaced") << false;
    }

    void aSecondSignalNeverTearsAFile()
    {
        QFETCH(bool, inPlace);
        const QStringList input = makeInputs(scratch_.filePath(u"second"_s), 1, 24, 1);
        const QList<QByteArray> fresh = reference(u"second"_s, input, 24);
        QTemporaryDir dir;
        const QString output = dir.filePath(outputName(1, 24));
        const QByteArray earlier = "earlier contents\r\n";
        writeFile(output, earlier);
        if (inPlace)
            QCOMPARE(::link(QFile::encodeName(output), QFile::encodeName(dir.filePath(u"b"_s))), 0);
        const QString report = scratch_.filePath(inPlace ? u"paused-in-place"_s : u"paused"_s);
        QProcess process;
        QProcessEnvironment environment = this->environment(true);
        environment.remove(u"VARNEL_NO_TMPFILE"_s);
        environment.insert(u"VARNEL_FAULT"_s, u"pause:1:0"_s);
        environment.insert(u"VARNEL_FAULT_DIR"_s, dir.path());
        environment.insert(u"VARNEL_FAULT_REPORT"_s, report);
        process.setProcessEnvironment(environment);
        process.start(program(), QStringList{u"-o"_s, dir.path()} + input);
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(report) && !deadline.hasExpired())
            QThread::msleep(5);
        QVERIFY2(QFile::exists(report), "the write was never paused");
        QElapsedTimer sinceSecond;
        ::kill(pid_t(process.processId()), SIGINT);
        QThread::msleep(100);
        ::kill(pid_t(process.processId()), SIGINT);
        sinceSecond.start();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), int(SIGINT));
        if (inPlace) {
            QCOMPARE(contents(output), fresh.at(0)); // whole, not half
            QCOMPARE(contents(dir.filePath(u"b"_s)), fresh.at(0));
        } else {
            QVERIFY2(sinceSecond.elapsed() < 1000, "the second signal waited");
            QCOMPARE(contents(output), earlier);
        }
    }

    // A process limit that allows no thread beyond the program's own (a control group's
    // pids.max, as containers have): every file converted, on the program's own thread.
    void noThreadToBeHad()
    {
        QString group;
        for (const char* root : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
            const QString made = QStringLiteral("%1/varnel-test-%2")
                                     .arg(QLatin1StringView(root))
                                     .arg(QCoreApplication::applicationPid());
            if (QDir().mkdir(made) && QFile::exists(made + u"/pids.max"_s)) {
                group = made;
                break;
            }
            QDir().rmdir(made);
        }
        if (group.isEmpty())
            NOT_RUN_HERE("no pids control group can be made here");
        const auto removeGroup = qScopeGuard([&group] { QDir().rmdir(group); });
        writeFile(group + u"/pids.max"_s, "1");
        const QStringList inputs = makeInputs(scratch_.filePath(u"seul"_s), 500, 24);
        const QList<QByteArray> bytes = reference(u"seul"_s, inputs, 24);
        QTemporaryDir dir;
        QVERIFY(convert(dir.path(), inputs).status == 0); // over earlier outputs: releases too
        QProcess process;
        QProcessEnvironment alone = environment(false);
        // LeakSanitizer checks from a thread of its own, which the limit refuses.
        alone.insert(u"ASAN_OPTIONS"_s, alone.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        process.setProcessEnvironment(alone);
        process.start(u"sh"_s,
                      QStringList{u"-c"_s, u"echo $$ > \"$0\" && exec \"$@\""_s,
                                  group + u"/cgroup.procs"_s, program(), u"-o"_s, dir.path()} +
                          inputs);
        const Run done = waitForRun(process);
        QCOMPARE(done.err, QString());
        QCOMPARE(done.status, 0);
        QCOMPARE(done.out.count(u'\n'), 500);
        for (int n = 1; n <= 500; n += 37)
            QCOMPARE(contents(dir.filePath(outputName(n, 24))), bytes.at(n - 1));
        QCOMPARE(temporaries(dir.path()), QStringList());
        // The limit was met: the threads the program asked for were refused.
        QVERIFY2(!contents(group + u"/pids.events"_s).contains("max 0"),
                 contents(group + u"/pids.events"_s).constData());
    }

    // A name with a line break and names that are not UTF-8 (an old archive's « caf\xe9.dat »,
    // a folder « d\xe9mis »): opened and written as the bytes they are, and shown as the shell
    // reads them back, one line a file.
    void namesThatAreNotPlainText()
    {
        QTemporaryDir dir;
        // Qt cannot name these files to remove them.
        const auto removeAll = qScopeGuard([&dir] {
            QProcess::execute(u"rm"_s, {u"-rf"_s, u"--"_s, dir.path()});
        });
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray small = kSmallHalfContour;
        const auto write = [&root](const QByteArray& name, const QByteArray& bytes) {
            const QByteArray path = root + '/' + name;
            FILE* made = std::fopen(path.constData(), "wb");
            QVERIFY(made);
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), made);
            std::fclose(made);
        };
        QCOMPARE(::mkdir((root + "/d\xe9mis").constData(), 0755), 0);
        write("caf\xe9.dat", small);
        write("a\nb.dat", QByteArray(small).replace("1 x 2", "3 x 2"));
        write("d\xe9mis/x.dat", QByteArray(small).replace("1 x 2", "5 x 2"));
        QProcess process;
        process.setProcessEnvironment(environment(false));
        process.setWorkingDirectory(dir.path());
        // Through the shell, which hands the names over byte for byte.
        process.start(u"sh"_s, {u"-c"_s,
                                u"exec \"$0\" -c \"$(printf 'caf\\351.dat')\" "
                                u"\"$(printf 'a\\nb.dat')\" "
                                u"\"$(printf 'd\\351mis/x.dat')\""_s,
                                program()});
        const Run done = waitForRun(process);
        QCOMPARE(done.err, QString());
        QCOMPARE(done.status, 0);
        QCOMPARE(done.out.split(u'\n'),
                 (QStringList{u"'caf'$'\\xe9''.dat' → ./Varnel entier 1 x 4.dat : 4 points"_s,
                              u"'a'$'\\n''b.dat' → ./Varnel entier 3 x 4.dat : 4 points"_s,
                              u"'d'$'\\xe9''mis/x.dat' → 'd'$'\\xe9''mis/Varnel entier 5 x 4.dat' "
                              u": 4 points"_s,
                              QString()}));
        struct stat info
        {
        };
        QCOMPARE(::stat((root + "/d\xe9mis/Varnel entier 5 x 4.dat").constData(), &info), 0);
        QVERIFY(QFile::exists(dir.filePath(u"Varnel entier 3 x 4.dat"_s)));
    }

    // An output that cannot be written (> /dev/full): the files are converted, the status says
    // the output was lost, and the standard error why.
    void anOutputThatCannotBeWritten()
    {
        const QStringList inputs = makeInputs(scratch_.filePath(u"plein"_s), 3, 24);
        QTemporaryDir dir;
        QProcess process;
        process.setProcessEnvironment(environment(false));
        process.setStandardOutputFile(u"/dev/full"_s);
        process.start(program(), QStringList{u"-o"_s, dir.path()} + inputs);
        const Run done = waitForRun(process);
        QCOMPARE(done.status, 1);
        QCOMPARE(done.err, u"varnel-entier : la sortie standard n'a pas pu être écrite : le disque "
                           u"est plein.\n"_s);
        QCOMPARE(entries(dir.path()).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBatchRuns)
#include "tst_batchruns.moc"
