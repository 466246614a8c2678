// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The window beside a network share that is slow or does not answer at all: a FUSE file system
// of the tests (fuse/slowfs.cpp), mounted as a share (« //serveur/partage », sshfs) in the mount
// namespace that CTest gives this test, so that no other program ever sees it, and whose requests
// the test delays or hangs. Throughout, the window's thread never goes 100 ms without answering.

#include "NotRunHere.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "WindowTestSupport.h"

#include "contour/FileWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

constexpr qint64 kLongestStall = 100; // ms

int threadCount()
{
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QByteArray mountTable()
{
    QFile table(u"/proc/self/mountinfo"_s);
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

bool mounted(const QString& point)
{
    return mountTable().contains(' ' + QFile::encodeName(point) + ' ');
}

} // namespace

class TestShares : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    Recorder messages_;
    QProcess fs_;
    QString local_, backing_, share_, control_;
    qint64 bar_ = kLongestStall; // the longest stall allowed, the machine's own added

    // How the share answers: « 0 », a delay in milliseconds, or « hang ».
    void setShare(const QByteArray& how) { writeFile(control_, how); }

    std::unique_ptr<Varnel_Entier> openWindow()
    {
        auto window = showWindow(local_, messages_);
        if (window && !settle(*window, 5000))
            return nullptr;
        return window;
    }

    int shareIndex(const Varnel_Entier& w) const { return ui(w).Drv_In->findData(share_); }

    // Mounts a share of the backing folder at the point (by default, the share), answering as a
    // control file says; false if it never shows mounted.
    bool mountShare(QProcess& fs, const QString& control, QString point = {}, QString backing = {})
    {
        if (point.isEmpty())
            point = share_;
        if (backing.isEmpty())
            backing = backing_;
        const QByteArray before = mountTable();
        fs.setProcessChannelMode(QProcess::ForwardedChannels);
        fs.start(QStringLiteral(SLOWFS_PROGRAM),
                 {backing, control, point, u"-o"_s, u"fsname=//serveur/partage,subtype=sshfs"_s});
        return fs.waitForStarted() &&
               QTest::qWaitFor([&] { return mounted(point) && mountTable() != before; }, 10000);
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_LINUX
        QSKIP("FUSE is Linux's");
#else
        char ours[64] = {};
        const QByteArray outer = qgetenv("VARNEL_OUTER_MOUNTS");
        if (outer.isEmpty() || ::readlink("/proc/self/ns/mnt", ours, sizeof ours - 1) < 0 ||
            outer == ours)
            NOT_RUN_HERE("a share that hangs is mounted only in a mount namespace of the test's "
                         "own, which CTest makes (with_test_mounts.sh)");
        if (!QFile::exists(u"/dev/fuse"_s))
            NOT_RUN_HERE("no /dev/fuse here");
        // The window's own patience: these tests are about disks that do not answer at once.
        VolumeWorkers::setPatience(VolumeWorkers::kPatience);
        local_ = dir_.filePath(u"local"_s);
        backing_ = dir_.filePath(u"fond"_s);
        share_ = dir_.filePath(u"partage"_s);
        control_ = dir_.filePath(u"controle"_s);
        for (const QString& folder : {local_, backing_, share_})
            QVERIFY(QDir().mkpath(folder));
        writeFile(local_ + u"/demi.dat"_s, fixture("demi_exemple.dat"));
        QVERIFY(QDir().mkpath(backing_ + u"/profils"_s));
        setShare("0");
        QVERIFY(mountShare(fs_, control_));
#endif
    }

    void cleanupTestCase()
    {
#ifdef Q_OS_LINUX
        if (!control_.isEmpty())
            setShare("0");
        if (fs_.state() != QProcess::NotRunning) {
            ::umount2(QFile::encodeName(share_).constData(), MNT_DETACH);
            fs_.kill();
            fs_.waitForFinished();
        }
#endif
    }

    void init()
    {
        setShare("0");
        bar_ = kLongestStall + machineStall();
    }

    // Started while a share is mounted that does not answer: the window shows at once, offers
    // the share, and says, once it has waited long enough, that it does not answer.
    void startsBesideADeadShare()
    {
        setShare("hang");
        QElapsedTimer clock;
        clock.start();
        auto w = openWindow();
        QVERIFY(w);
        const qint64 started = clock.elapsed();
        StallWatch watch;
        QVERIFY2(started < 2000, qPrintable(QString::number(started)));
        const int share = shareIndex(*w);
        QVERIFY(share >= 0);
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return ui(*w).Drv_In->itemText(share).endsWith(u"(ne répond pas)"); }, 10000),
            qPrintable(ui(*w).Drv_In->itemText(share)));
        QCOMPARE(ui(*w).Dir_In->path(), local_);
        QCOMPARE(ui(*w).File_In->names(), QStringList{u"demi.dat"_s});
        VERIFY_STALL_UNDER(watch, bar_);
        qInfo("started beside a share that hangs in %lld ms; longest stall since %lld ms", started,
              watch.worst());
    }

    // The drive list opened, the dead share picked, then a hundred times again between other
    // picks: the window never waits, what the user picks next answers at once, and the share
    // costs one thread. Back, the share is read and shown when picked.
    void pickingADeadShare()
    {
        setShare("hang");
        auto w = openWindow();
        QVERIFY(w);
        const int share = shareIndex(*w);
        const int local = ui(*w).Drv_In->currentIndex();
        QVERIFY(share >= 0 && local >= 0 && share != local);
        StallWatch watch;
        ui(*w).Drv_In->showPopup();
        ui(*w).Drv_In->hidePopup();
        ui(*w).Drv_In->setCurrentIndex(share);
        QCOMPARE(ui(*w).Dir_In->path(), local_); // nothing shown until it answers
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return ui(*w).Drv_In->itemText(share).endsWith(u"(ne répond pas)"); }, 10000),
            qPrintable(ui(*w).Drv_In->itemText(share)));
        const int threads = threadCount();
        for (int click = 0; click < 100; ++click) {
            ui(*w).Drv_In->setCurrentIndex(local);
            QCOMPARE(ui(*w).Dir_In->path(), local_); // answered at once, beside the dead share
            ui(*w).Drv_In->setCurrentIndex(share);
            QCoreApplication::processEvents(); // as between two clicks
        }
        QVERIFY2(
            threadCount() <= threads + 1,
            qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads)));
        VERIFY_STALL_UNDER(watch, bar_);

        // The share answers again: picked, it is read, shown, and no longer said dead.
        setShare("0");
        ui(*w).Drv_In->setCurrentIndex(local);
        ui(*w).Drv_In->setCurrentIndex(share);
        QVERIFY(settle(*w));
        QCOMPARE(ui(*w).Dir_In->path(), share_);
        QVERIFY(ui(*w).Dir_In->texts().contains(u"profils"_s));
        QCOMPARE(ui(*w).Drv_In->itemText(share), share_);
        QVERIFY(messages_.shown.isEmpty());
        qInfo("a hundred picks of a share that hangs: %d threads (%d before), longest stall %lld "
              "ms",
              threadCount(), threads, watch.worst());
    }

    // A folder entered on a share that takes two seconds for each request, then a whole contour
    // saved into it while each request takes 0.3 s, and the window closed meanwhile: it waits
    // for the save, says so, then closes; the file is whole and the save confirmed.
    void savesIntoASlowShare()
    {
        auto w = openWindow();
        QVERIFY(w);
        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(press(ui(*w).Bt_Process));
        StallWatch watch;
        setShare("2000");
        emit ui(*w).Dir_Out->openRequested(share_ + u"/profils"_s);
        QCOMPARE(ui(*w).Dir_Out->path(), local_);
        QVERIFY(settle(*w));
        QCOMPARE(ui(*w).Dir_Out->path(), share_ + u"/profils"_s);
        QCOMPARE(ui(*w).File_Out->folder(), share_ + u"/profils"_s);

        setShare("300");
        messages_.shown.clear();
        QVERIFY(press(ui(*w).Bt_Sauve));
        QVERIFY(!w->isEnabled()); // greyed while it saves
        QVERIFY(!w->close());     // it waits for the save
        QVERIFY(w->isVisible());
        QVERIFY(settle(*w));
        QVERIFY(!w->isVisible()); // closed once saved
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text, u"Sauvegarde de  31 points effectuée"_s);
        setShare("0");
        QCOMPARE(contents(backing_ + u"/profils/Varnel entier 12 x 180.dat"_s),
                 fixture("entier_exemple.dat"));
        VERIFY_STALL_UNDER(watch, bar_);
        qInfo("entered a folder of a 2 s share and saved into a 0.3 s one: longest stall %lld ms",
              watch.worst());
    }

    // A file loaded from a share that stops answering: the window is greyed meanwhile; past the
    // deadline it takes input again, says that the share does not answer, and marks its drive.
    // The load stays asked for: asked again, it is waited for again (never asked twice), and once
    // the share answers, it is shown. A load the user moves on from is never shown.
    void aLoadFromADeadShare()
    {
        writeFile(backing_ + u"/profils/demi.dat"_s, fixture("demi_exemple.dat"));
        auto w = openWindow();
        QVERIFY(w);
        QVERIFY(openFolder(*w, ui(*w).Dir_In, share_ + u"/profils"_s));
        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        StallWatch watch;
        setShare("hang");
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(!w->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return w->isEnabled(); }, 10000));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le fichier « %1 » ne peut pas encore être ouvert : le support ne "
                                "répond pas. Il sera chargé dès que le support répondra, si vous "
                                "ne choisissez rien d'autre d'ici là.")
                     .arg(share_ + u"/profils/demi.dat"_s));
        QCOMPARE(describe(*w),
                 u"charge on, process off, sortie fermée, indicateurs [Charger], placeholder"_s);
        QVERIFY(ui(*w).Drv_In->itemText(shareIndex(*w)).endsWith(u"(ne répond pas)"));

        // Asked again: waited for again; the share answers, and the file is shown.
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(!w->isEnabled());
        setShare("0");
        QVERIFY(QTest::qWaitFor([&] { return w->isEnabled(); }, 10000));
        QCOMPARE(ui(*w).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        QCOMPARE(describe(*w),
                 u"charge on, process on, sortie fermée, indicateurs [Generer], commentaire"_s);
        QCOMPARE(messages_.shown.size(), 1);

        // Past the deadline again, then another folder chosen: the load is dropped, and its
        // answer never shown.
        setShare("hang");
        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(QTest::qWaitFor([&] { return messages_.shown.size() == 2; }, 10000));
        QVERIFY(openFolder(*w, ui(*w).Dir_In, local_));
        setShare("0");
        QTest::qWait(500);
        QCOMPARE(ui(*w).Lbl_Commentaire_Fichier->text(), kPlaceholderText);
        QCOMPARE(messages_.shown.size(), 2);
        VERIFY_STALL_UNDER(watch, bar_);
    }

    // A save into a share that stops answering once the contour is generated: past the
    // deadline the window says so, and that the earlier file is untouched. Given up, the window
    // takes input again, and nothing is put in place when the share answers again. A second
    // save waited on, then the window closed: the same question; given up, the window closes.
    void aSaveThatCannotFinish()
    {
        const QString target = backing_ + u"/profils/Varnel entier 12 x 180.dat"_s;
        writeFile(target, "earlier\r\n");
        auto w = openWindow();
        QVERIFY(w);
        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(press(ui(*w).Bt_Process));
        QVERIFY(openFolder(*w, ui(*w).Dir_Out, share_ + u"/profils"_s));
        StallWatch watch;
        messages_.shown.clear();
        messages_.asked.clear();
        messages_.answer = [](const MessageSink::Question&) {
            return false;
        }; // « Abandonner »
        setShare("hang");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(press(ui(*w).Bt_Sauve));
        QVERIFY(!w->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !messages_.asked.isEmpty(); }, 10000));
        const qint64 told = clock.elapsed();
        QVERIFY2(told < VolumeWorkers::kDeadline.count() + 1000, qPrintable(QString::number(told)));
        QCOMPARE(messages_.asked[0].text,
                 QStringLiteral("Le support ne répond pas : le fichier « %1 » n'est pas encore "
                                "enregistré, et le fichier qui porte ce nom, s'il existe, est "
                                "intact.\n\nAttendre que le support réponde, ou abandonner la "
                                "sauvegarde ?")
                     .arg(share_ + u"/profils/Varnel entier 12 x 180.dat"_s));
        QVERIFY(w->isEnabled());
        QVERIFY(!w->waiting());
        QVERIFY(messages_.shown.isEmpty());
        // The share answers: the save, given up, stops before the file, and leaves nothing.
        setShare("0");
        QTest::qWait(1000);
        QCOMPARE(contents(target), QByteArray("earlier\r\n"));
        QVERIFY(messages_.shown.isEmpty());

        // Waited on, then the window closed while the save is stuck: asked again; given up, the
        // window closes, and the file stays as it was.
        int asked = 0;
        messages_.asked.clear();
        messages_.answer = [&asked](const MessageSink::Question&) {
            return ++asked == 1;
        };
        setShare("hang");
        QVERIFY(press(ui(*w).Bt_Sauve));
        QVERIFY(QTest::qWaitFor([&] { return messages_.asked.size() == 1; }, 10000));
        QVERIFY(!w->isEnabled()); // waited on
        QVERIFY(w->close());
        QCOMPARE(messages_.asked.size(), 2);
        QVERIFY(!w->isVisible());
        setShare("0");
        QTest::qWait(1000);
        QCOMPARE(contents(target), QByteArray("earlier\r\n"));
        QVERIFY(messages_.shown.isEmpty());
        messages_.answer = {};
        VERIFY_STALL_UNDER(watch, bar_);
        QFile::remove(target);
        // Nothing of either save is left beside the file.
        QCOMPARE(
            QDir(backing_ + u"/profils"_s).entryList({u".varnel-*"_s}, QDir::Files | QDir::Hidden),
            QStringList());
        qInfo("a save into a share that stopped answering: told after %lld ms", told);
    }

    // A local folder that holds a link into the share, started in while the share hangs: the
    // link is listed, and marked once its share has not answered; the file beside it is loaded,
    // generated and saved there, and another local folder entered meanwhile, each at once. The
    // link's share holds its own worker, never the local disk's. Back, the link leads into it.
    void aLinkIntoADeadShare()
    {
        // A folder the kernel has kept nothing of from earlier tests (FUSE keeps names and
        // attributes a second): only the share can say what it is.
        QVERIFY(QDir().mkpath(backing_ + u"/cible"_s));
        const QString link = local_ + u"/Partage"_s;
        QVERIFY(QFile::link(share_ + u"/cible"_s, link));
        QVERIFY(QDir().mkpath(local_ + u"/autre"_s));
        const auto removeLink = qScopeGuard([&] {
            QFile::remove(link);
            QDir(local_ + u"/autre"_s).removeRecursively();
            QFile::remove(local_ + u"/Varnel entier 12 x 180.dat"_s);
            QDir(backing_ + u"/cible"_s).removeRecursively();
        });
        setShare("hang");
        QElapsedTimer clock;
        clock.start();
        auto w = openWindow();
        QVERIFY(w);
        StallWatch watch;
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ui(*w).Dir_In->path(), local_);
        QVERIFY2(ui(*w).Dir_In->texts().contains(u"Partage"_s),
                 qPrintable(ui(*w).Dir_In->texts().join(u", ")));
        QCOMPARE(ui(*w).File_In->names(), QStringList{u"demi.dat"_s});
        QVERIFY2(QTest::qWaitFor(
                     [&] { return ui(*w).Dir_In->texts().contains(u"Partage (ne répond pas)"_s); },
                     10000),
                 qPrintable(ui(*w).Dir_In->texts().join(u", ")));

        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w).Bt_Charge));
        QCOMPARE(ui(*w).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        QVERIFY(press(ui(*w).Bt_Process));
        QVERIFY(settle(*w, 5000));
        QCOMPARE(ui(*w).File_Out->folder(), local_);
        messages_.shown.clear();
        QVERIFY(press(ui(*w).Bt_Sauve));
        QVERIFY(settle(*w, 5000));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text, u"Sauvegarde de  31 points effectuée"_s);
        QCOMPARE(contents(local_ + u"/Varnel entier 12 x 180.dat"_s),
                 fixture("entier_exemple.dat"));
        QVERIFY(openFolder(*w, ui(*w).Dir_In, local_ + u"/autre"_s));
        VERIFY_STALL_UNDER(watch, bar_);

        // The share back, the link leads into it.
        setShare("0");
        writeFile(backing_ + u"/cible/loin.dat"_s, fixture("demi_exemple.dat"));
        QVERIFY(openFolder(*w, ui(*w).Dir_In, local_));
        QVERIFY(openFolder(*w, ui(*w).Dir_In, link));
        QCOMPARE(ui(*w).File_In->names(), QStringList{u"loin.dat"_s});
        qInfo("started beside a link into a share that hangs in %lld ms; loaded, generated, saved "
              "and entered a folder beside it; longest stall %lld ms (bar %lld ms)",
              clock.elapsed(), watch.worst(), bar_);
    }

    // A share that stops answering, unmounted (lazily, as a user or a desktop does when a share
    // hangs) and mounted again at the same place while a request to it still hangs: the window
    // asks the share mounted now, on a fresh worker, and shows it; the old worker is left to
    // end when the kernel lets its request go.
    void aShareMountedAgain()
    {
        auto w = openWindow();
        QVERIFY(w);
        const int share = shareIndex(*w);
        const int local = ui(*w).Drv_In->currentIndex();
        QVERIFY(share >= 0 && local >= 0);
        setShare("hang");
        ui(*w).Drv_In->setCurrentIndex(share);
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return ui(*w).Drv_In->itemText(share).endsWith(u"(ne répond pas)"); }, 10000),
            qPrintable(ui(*w).Drv_In->itemText(share)));
        ui(*w).Drv_In->setCurrentIndex(local);

        QCOMPARE(::umount2(QFile::encodeName(share_).constData(), MNT_DETACH), 0);
        const QString control = dir_.filePath(u"controle-2"_s);
        writeFile(control, "0");
        QProcess again;
        const auto unmountAgain = [&] {
            if (again.state() == QProcess::NotRunning)
                return;
            ::umount2(QFile::encodeName(share_).constData(), MNT_DETACH);
            again.kill();
            again.waitForFinished();
        };
        const auto atEnd = qScopeGuard(unmountAgain);
        QVERIFY(mountShare(again, control));
        writeFile(backing_ + u"/de-nouveau.dat"_s, fixture("demi_exemple.dat"));
        const auto removeFile =
            qScopeGuard([&] { QFile::remove(backing_ + u"/de-nouveau.dat"_s); });
        StallWatch watch;
        ui(*w).Drv_In->setCurrentIndex(shareIndex(*w));
        QVERIFY(settle(*w, 5000));
        QCOMPARE(ui(*w).Dir_In->path(), share_);
        QVERIFY2(ui(*w).File_In->names().contains(u"de-nouveau.dat"_s),
                 qPrintable(ui(*w).File_In->names().join(u", ")));
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return !ui(*w).Drv_In->itemText(shareIndex(*w)).endsWith(u"(ne répond pas)");
                },
                5000),
            qPrintable(ui(*w).Drv_In->itemText(shareIndex(*w))));
        VERIFY_STALL_UNDER(watch, bar_);
        w.reset();

        // The first share, whose requests hung, is let go; one like it is mounted for the rest.
        unmountAgain();
        setShare("0");
        fs_.kill();
        fs_.waitForFinished();
        QVERIFY(mountShare(fs_, control_));
    }

    // A folder of the share that fails while it is read (the share drops after the first
    // entries): the window says that it cannot be opened, with the reason, and stays where it
    // was; it never shows the entries read so far as the whole folder.
    void aFolderThatFailsHalfWay()
    {
        const QString big = backing_ + u"/grand"_s;
        QVERIFY(QDir().mkpath(big));
        // More entries than the kernel takes in one batch.
        for (int i = 0; i < 600; ++i)
            writeFile(
                big + QStringLiteral("/profil-de-varnel-numero-%1.dat").arg(i, 4, 10, QChar(u'0')),
                "Varnel : 1 x 1\r\n");
        const auto removeBig = qScopeGuard([&] { QDir(big).removeRecursively(); });
        auto w = openWindow();
        QVERIFY(w);
        setShare("eio");
        messages_.shown.clear();
        emit ui(*w).Dir_In->openRequested(share_ + u"/grand"_s);
        QVERIFY(settle(*w));
        QCOMPARE(ui(*w).Dir_In->path(), local_);
        QCOMPARE(ui(*w).File_In->names(), QStringList{u"demi.dat"_s});
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le dossier « %1 » ne peut pas être ouvert : erreur "
                                "d'entrée-sortie sur le support.")
                     .arg(share_ + u"/grand"_s));
        // Whole again, it is shown whole.
        setShare("0");
        QVERIFY(openFolder(*w, ui(*w).Dir_In, share_ + u"/grand"_s));
        QCOMPARE(ui(*w).File_In->names().size(), 600);
    }

    // A share lost while a run saves onto it, as its server goes while a group of files is being
    // confirmed: the run stops with one line naming the share and how many files were left,
    // after the first refusal, rather than one line per file of the group; nothing is put in
    // place unconfirmed. The inputs are on the local disk, or on the share too, in another
    // folder, which may be found gone first.
    void aShareLostDuringARun_data()
    {
        QTest::addColumn<bool>("inputsOnTheShare");
        QTest::newRow("inputs on the local disk") << false;
        QTest::newRow("inputs on the share too") << true;
    }
    void aShareLostDuringARun()
    {
        QFETCH(bool, inputsOnTheShare);
        const QString tag = inputsOnTheShare ? u"-2"_s : u"-1"_s;
        const QString point = dir_.filePath(u"perdu"_s + tag);
        const QString backing = dir_.filePath(u"fond-perdu"_s + tag);
        const QString control = dir_.filePath(u"controle-perdu"_s + tag);
        const QString inputs = inputsOnTheShare ? backing + u"/demis"_s : dir_.filePath(u"lot"_s);
        for (const QString& folder : {point, backing, inputs, backing + u"/entiers"_s})
            QVERIFY(QDir().mkpath(folder));
        constexpr int kFiles = 600; // more than a group holds
        QStringList files;
        for (int i = 1; i <= kFiles; ++i) {
            files << QStringLiteral("d%1.dat").arg(i);
            writeFile(inputs + u'/' + files.last(), numberedHalfContour(i));
        }
        writeFile(control, "hang-sync");
        QProcess lost;
        const auto unmount = qScopeGuard([&] {
            ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
            lost.kill();
            lost.waitForFinished();
        });
        QVERIFY(mountShare(lost, control, point, backing));

        QProcess run;
        run.setWorkingDirectory(inputsOnTheShare ? point + u"/demis"_s : inputs);
        run.start(QStringLiteral(VARNEL_PROGRAM),
                  QStringList{u"-o"_s, point + u"/entiers"_s} + files);
        QVERIFY(run.waitForStarted());
        // The first group waits for its confirmation: the server goes.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(control + u"-attente"_s); }, 20000));
        lost.kill();
        QVERIFY(lost.waitForFinished());
        const Run done = waitForRun(run);
        QCOMPARE(done.status, 1);
        QCOMPARE(done.out, QString());
        const QStringList lines = done.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(done.err));
        QVERIFY2(lines[0].startsWith(u'd'), qPrintable(lines[0])); // one input's refusal
        QVERIFY2(
            lines[1].startsWith(QStringLiteral("varnel-entier : le support de « %1/").arg(point)),
            qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(
                     QStringLiteral(" » ne répond plus : le support n'est plus connecté "
                                    "(retiré, ou partage perdu) ; %1 fichiers non convertis.")
                         .arg(kFiles - 1)),
                 qPrintable(lines[1]));
        QCOMPARE(QDir(backing + u"/entiers"_s).entryList({u"*.dat"_s}, QDir::Files), QStringList());
    }

    // Where a lock may be seen only by the machine that took it (a share), what a killed run
    // left is cleared only once it is a day old: a run on another machine may still write it.
    void leftoversOnAShareWaitADay()
    {
        const QString folder = share_ + u"/restes"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString leftover = folder + u"/.varnel-4242-0123456789abcdef.tmp"_s;
        writeFile(leftover, "half");
        QVERIFY(
            contour::writeKeepingIdentity(folder + u"/a.dat"_s, "new\r\n").newContentsInPlace());
        QVERIFY(QFile::exists(leftover)); // fresh: perhaps another machine's, still at work
        const timespec old[2] = {{::time(nullptr) - 2 * 86400, 0},
                                 {::time(nullptr) - 2 * 86400, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(leftover).constData(), old, 0), 0);
        QVERIFY(
            contour::writeKeepingIdentity(folder + u"/a.dat"_s, "newer\r\n").newContentsInPlace());
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(contents(folder + u"/a.dat"_s), QByteArray("newer\r\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.dat"_s});
    }
};

QTEST_MAIN(TestShares)
#include "tst_shares.moc"
