// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Each system call of each way of saving made to fail in turn, the first, then the second, and so
// on until the save no longer reaches that call, through a library loaded with LD_PRELOAD; and a
// batch killed at random moments. After each: every earlier file holds its earlier bytes or the
// new ones (those confirmed, when the program says so), the folder holds no leftover, and the
// message and exit status say which.

#include "ProgramRun.h"
#include "TestFiles.h"

#include "contour/DatWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <initializer_list>

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

// Three half contours, two of whose whole contours are already there when the batch runs.
const QByteArray kThird = "Varnel : 3 x 4 - autre\r\n1 0\r\n0.6 -0.3\r\n0.3 -0.1\r\n0 0\r\n";
const QStringList kOutputs{u"Varnel entier 12 x 180.dat"_s, u"Varnel entier 1 x 4.dat"_s,
                           u"Varnel entier 3 x 8.dat"_s};

// What the fault library leaves when it plays another run that takes a temporary file's name.
const QByteArray kOtherRun = "autre programme\n";

// The files in the folder beyond those expected; another run's file is that run's, not one left.
QStringList leftovers(const QString& folder, const QStringList& expected)
{
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        found.removeAll(name);
    found.removeIf([&folder](const QString& name) {
        return name.startsWith(u".varnel-") && contents(folder + u'/' + name) == kOtherRun;
    });
    return found;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    int cases_ = 0;
    QTemporaryDir scratch_;
    QString preload_;              // the library, where LD_PRELOAD can name it
    QList<QByteArray> batchBytes_; // what the batch writes for each input, with no fault

    Run run(const QString& program, const QStringList& arguments, const QString& fault,
            const QString& folder, const QString& report, bool namedTemporaries = false)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (namedTemporaries)
            environment.insert(u"VARNEL_NO_TMPFILE"_s, u"1"_s);
        environment.insert(u"LD_PRELOAD"_s, preload_);
        environment.insert(u"VARNEL_FAULT"_s, fault);
        environment.insert(u"VARNEL_FAULT_DIR"_s, folder);
        environment.insert(u"VARNEL_FAULT_REPORT"_s, report);
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // Preloaded before the sanitizers' runtime, which is fine here.
        environment.insert(u"ASAN_OPTIONS"_s,
                           environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        Run done = waitForRun(process);
        return done;
    }

    void prepareBatchInputs(const QString& folder)
    {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/demi.dat"_s, fixture("demi_exemple.dat"));
        writeFile(folder + u"/petit.dat"_s, kSmallHalfContour);
        writeFile(folder + u"/autre.dat"_s, kThird);
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_LINUX
        QSKIP("system calls are made to fail through LD_PRELOAD, which Linux offers");
#else
        QVERIFY(QFile::exists(QStringLiteral(FAULT_LIBRARY)));
        // LD_PRELOAD splits on blanks and colons, which a checkout's path may hold: the library
        // is copied where none is.
        preload_ = scratch_.filePath(u"libvarnel_faults.so"_s);
        QVERIFY(QFile::copy(QStringLiteral(FAULT_LIBRARY), preload_));
        QVERIFY2(
            !preload_.contains(u' ') && !preload_.contains(u':'),
            qPrintable(u"a temporary folder without blanks or colons is needed: "_s + preload_));
        // What the batch writes when nothing fails.
        const QString in = scratch_.filePath(u"reference/in"_s);
        const QString out = scratch_.filePath(u"reference/out"_s);
        prepareBatchInputs(in);
        QVERIFY(QDir().mkpath(out));
        const Run reference =
            run(QStringLiteral(VARNEL_PROGRAM),
                {u"-o"_s, out, in + u"/demi.dat"_s, in + u"/petit.dat"_s, in + u"/autre.dat"_s},
                u"none:0:0"_s, out, scratch_.filePath(u"reference/report"_s));
        QCOMPARE(reference.err, QString());
        QCOMPARE(reference.status, 0);
        for (const QString& name : kOutputs) {
            batchBytes_ << contents(out + u'/' + name);
            QVERIFY(batchBytes_.back().startsWith("Varnel : "));
        }
#endif
    }

    void cleanupTestCase()
    {
        qInfo("%d faults injected, each followed by its checks", cases_);
    }

    // Each way of saving, its temporary files unnamed until placed (as on local disks) or named
    // (as on NFS), each kind of call failing: also the lock, and another run taking the
    // temporary file's name before it is renamed.
    void eachCallFailsInTurn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("named");
        const QStringList ways{u"replace"_s, u"new file"_s, u"in place"_s, u"batch"_s};
        const QList<QPair<QString, QString>> faults{
            {u"open"_s, u"EACCES"_s}, {u"open"_s, u"EIO"_s},  {u"write"_s, u"ENOSPC"_s},
            {u"write"_s, u"EIO"_s},   {u"sync"_s, u"EIO"_s},  {u"rename"_s, u"EIO"_s},
            {u"chmod"_s, u"EPERM"_s}, {u"close"_s, u"EIO"_s}, {u"lock"_s, u"EWOULDBLOCK"_s},
            {u"lock"_s, u"ENOLCK"_s}, {u"swap"_s, u"0"_s}};
        for (const bool named : {false, true}) {
            for (const QString& way : ways) {
                for (const auto& [kind, error] : faults)
                    QTest::addRow("%s, %s fails with %s, %s temporary files", qPrintable(way),
                                  qPrintable(kind), qPrintable(error), named ? "named" : "unnamed")
                        << way << kind << error << named;
            }
        }
    }

    void eachCallFailsInTurn()
    {
        QFETCH(QString, way);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(bool, named);
        const QByteArray earlier = "earlier contents\r\n";
        const QByteArray made = kFourPointsFile;
        bool reachedASuccess = false;
        for (int nth = 1;; ++nth) {
            int lastStatus = -1;
            QTemporaryDir dir;
            const QString out = dir.filePath(u"sortie"_s);
            const QString report = dir.filePath(u"injected"_s);
            QVERIFY(QDir().mkpath(out));
            const QString fault = QStringLiteral("%1:%2:%3").arg(kind).arg(nth).arg(error);
            const QString context = fault + u" ("_s + way + u')';

            if (way != u"batch") {
                const QString target = out + u"/a.dat"_s;
                QStringList names{u"a.dat"_s};
                if (way != u"new file")
                    writeFile(target, earlier);
                if (way == u"in place") {
                    QCOMPARE(
                        ::link(QFile::encodeName(target), QFile::encodeName(out + u"/b.dat"_s)), 0);
                    names << u"b.dat"_s;
                }
                const Run done = run(QStringLiteral(FAULT_SAVE_PROGRAM), {out, u"a.dat"_s}, fault,
                                     out, report, named);
                const QStringList said = done.out.split(u'\n');
                QVERIFY2(said.size() >= 3, qPrintable(context + u": "_s + done.out + done.err));
                const QString& title = said.at(1);
                const QString& text = said.at(2);
                const QByteArray now = contents(target);
                if (done.status == 0) {
                    QCOMPARE(title, target);
                    QCOMPARE(text, u"Sauvegarde de  4 points effectuée"_s);
                    QVERIFY2(now == made, qPrintable(context));
                } else if (title == u"Sauvegarde non confirmée") {
                    QCOMPARE(done.status, 1);
                    QVERIFY2(text.contains(u"le système n'a pas confirmé la sauvegarde : "_s),
                             qPrintable(context + u": "_s + text));
                    QVERIFY2(now == made, qPrintable(context));
                } else {
                    QCOMPARE(done.status, 1);
                    QCOMPARE(title, u"Sauvegarde impossible"_s);
                    QVERIFY2(text.startsWith(QStringLiteral("Le fichier « %1 » n'a pas été "
                                                            "enregistré : ")
                                                 .arg(target)),
                             qPrintable(context + u": "_s + text));
                    // Only a file written in place may be left half-written, and it says so.
                    if (text.contains(u"écrit sur place, peut être incomplet"))
                        QVERIFY2(way == u"in place", qPrintable(context + u": "_s + text));
                    else if (way == u"new file")
                        QVERIFY2(!QFile::exists(target), qPrintable(context + u": "_s + text));
                    else
                        QVERIFY2(now == earlier, qPrintable(context + u": "_s + text));
                }
                if (way == u"in place")
                    QCOMPARE(contents(out + u"/b.dat"_s), now);
                lastStatus = done.status;
                QVERIFY2(leftovers(out, names).isEmpty(),
                         qPrintable(context + u": "_s + leftovers(out, names).join(u", ")));
                if (done.status == 0 && !QFile::exists(report))
                    reachedASuccess = true;
            } else {
                const QString in = dir.filePath(u"entree"_s);
                prepareBatchInputs(in);
                writeFile(out + u'/' + kOutputs.at(0), earlier);
                writeFile(out + u'/' + kOutputs.at(1), earlier);
                const QStringList inputs{in + u"/demi.dat"_s, in + u"/petit.dat"_s,
                                         in + u"/autre.dat"_s};
                const Run done = run(QStringLiteral(VARNEL_PROGRAM),
                                     QStringList{u"-o"_s, out} + inputs, fault, out, report, named);
                QVERIFY2(done.status == 0 || done.status == 1,
                         qPrintable(context + u": "_s + done.err));
                int converted = 0;
                for (int i = 0; i < 3; ++i) {
                    const QString output = out + u'/' + kOutputs.at(i);
                    const QByteArray now = contents(output);
                    const bool told =
                        done.out.contains(QStringLiteral("%1 → %2 : ").arg(inputs.at(i), output));
                    const QRegularExpression refusal(
                        QRegularExpression::escape(inputs.at(i) + u" : "_s) +
                        u"(Sauvegarde impossible|Sauvegarde non confirmée) : ([^\n]*)\n"_s);
                    const QRegularExpressionMatch refused = refusal.match(done.err);
                    QVERIFY2(told != refused.hasMatch(),
                             qPrintable(context + u": "_s + done.out + done.err));
                    if (told) {
                        ++converted;
                        QVERIFY2(now == batchBytes_.at(i), qPrintable(context));
                    } else if (refused.captured(1) == u"Sauvegarde non confirmée") {
                        QVERIFY2(now == batchBytes_.at(i), qPrintable(context));
                    } else if (i == 2) {
                        QVERIFY2(!QFile::exists(output), qPrintable(context));
                    } else {
                        QVERIFY2(now == earlier, qPrintable(context + u": "_s + done.err));
                    }
                }
                QCOMPARE(done.status, converted == 3 ? 0 : 1);
                lastStatus = done.status;
                QVERIFY2(leftovers(out, kOutputs).isEmpty(),
                         qPrintable(context + u": "_s + leftovers(out, kOutputs).join(u", ")));
                if (done.status == 0 && !QFile::exists(report))
                    reachedASuccess = true;
            }
            if (!QFile::exists(report))
                break; // the save made fewer calls of that kind: every one has failed once
            ++cases_;
            // Data that was not written, or whose flush failed, is never a success; only a failed
            // sync of a whole file system may still end in one, once each file's own sync has
            // confirmed it.
            const QByteArray injected = contents(report).trimmed();
            if (kind == u"write" || (kind == u"sync" && injected != "syncfs"))
                QVERIFY2(lastStatus != 0, qPrintable(context + u" reported a success"_s));
            QVERIFY2(nth < 200, "a fault that never ends the calls of its kind");
        }
        // Past the last call of the kind, the same save succeeds.
        QVERIFY(reachedASuccess);
    }

    // A batch killed at random moments: every earlier output whole, its old or its new bytes,
    // and the next run clears what the killed one left.
    void killedBatchesLeaveWholeFiles()
    {
#ifndef Q_OS_LINUX
        QSKIP("SIGKILL is a POSIX signal");
#else
        constexpr int kFiles = 200;
        QTemporaryDir dir;
        const QString out = dir.filePath(u"sortie"_s);
        QVERIFY(QDir().mkpath(out));
        // Two versions of each half contour, with the same title: the same output name, other
        // bytes.
        QStringList inputs[2];
        for (int version = 0; version < 2; ++version) {
            const QString in = dir.filePath(QStringLiteral("entree%1").arg(version));
            QVERIFY(QDir().mkpath(in));
            for (int n = 1; n <= kFiles; ++n) {
                QByteArray body = QStringLiteral("Varnel : %1 x 24 - lot\r\n").arg(n).toLatin1();
                for (int i = 100; i >= 0; --i) {
                    const double x = i / 100.0;
                    body += QByteArray::number(x, 'f', 5) + ' ' +
                            QByteArray::number(-(0.1 + 0.01 * version) * x * (1 - x), 'f', 5) +
                            "\r\n";
                }
                inputs[version] << QStringLiteral("%1/demi%2.dat").arg(in).arg(n);
                writeFile(inputs[version].back(), body);
            }
        }
        const auto complete = [&](int version) {
            QProcess process;
            process.start(QStringLiteral(VARNEL_PROGRAM),
                          QStringList{u"-o"_s, out} + inputs[version]);
            return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        // The bytes of each version, from complete runs.
        QList<QByteArray> bytes[2];
        QElapsedTimer timer;
        timer.start();
        for (int version = 1; version >= 0; --version) {
            QVERIFY(complete(version));
            for (int n = 1; n <= kFiles; ++n)
                bytes[version] << contents(
                    QStringLiteral("%1/Varnel entier %2 x 48.dat").arg(out).arg(n));
        }
        const qint64 runTime = qMax<qint64>(timer.elapsed() / 2, 20);
        QVERIFY(bytes[0].at(0) != bytes[1].at(0));

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int leftBehind = 0, mixed = 0;
        for (int kill = 0; kill < 50; ++kill) {
            const int version = 1; // over version 0, which the last complete run wrote
            QProcess process;
            process.start(QStringLiteral(VARNEL_PROGRAM),
                          QStringList{u"-o"_s, out} + inputs[version]);
            QVERIFY(process.waitForStarted());
            QThread::usleep(random.bounded(quint32(runTime * 1000)));
            process.kill();
            process.waitForFinished();
            int changed = 0;
            for (int n = 1; n <= kFiles; ++n) {
                const QByteArray now =
                    contents(QStringLiteral("%1/Varnel entier %2 x 48.dat").arg(out).arg(n));
                QVERIFY2(now == bytes[0].at(n - 1) || now == bytes[1].at(n - 1),
                         qPrintable(QStringLiteral("file %1 after kill %2 (seed %3)")
                                        .arg(n)
                                        .arg(kill)
                                        .arg(seed)));
                changed += now == bytes[version].at(n - 1);
            }
            mixed += changed > 0 && changed < kFiles;
            leftBehind += !leftovers(out, {}).filter(u".varnel-"_s).isEmpty();
            // The next run, to its end, clears what the killed one left, and writes every file.
            QVERIFY(complete(0));
            QCOMPARE(leftovers(out, {}).filter(u".varnel-"_s), QStringList());
            for (int n = 1; n <= kFiles; n += 37)
                QCOMPARE(contents(QStringLiteral("%1/Varnel entier %2 x 48.dat").arg(out).arg(n)),
                         bytes[0].at(n - 1));
        }
        qInfo("50 kills (seed %u): %d left files beside the outputs, %d stopped half-way through "
              "the outputs; each cleared by the next run",
              seed, leftBehind, mixed);
#endif
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
