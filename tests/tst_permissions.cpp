// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "NotRunHere.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>

using namespace Qt::StringLiterals;

using namespace testing;

// Permission faults, which only an ordinary user meets: CTest runs this as one.
class TestPermissions : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Collects the message boxes the window shows. Each entry of shown carries the title and text
    // that the tests compare.
    Recorder messages_;
    // A fresh window for each test: init makes it, and cleanup destroys it before the next one.
    std::unique_ptr<Varnel_Entier> w_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        // Root passes every permission check, so none of the faults set up below would occur.
        if (::geteuid() == 0)
            NOT_RUN_HERE(
                "root passes every permission check: run as an ordinary user (CTest does)");
        QVERIFY(dir_.isValid());
        // The half-contour sample that generateAndChooseOutput loads and generates before each
        // save.
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
        writeFile(path(u"cache.dat"_s), "Varnel : 1 x 2 - a\r\n");
        // cache.dat holds a valid header but has no permission bits at all, so opening it for
        // reading is refused.
        QVERIFY(QFile::setPermissions(path(u"cache.dat"_s), {}));
        QVERIFY(QDir(dir_.path()).mkdir(u"protege"_s));
        writeFile(path(u"protege/existant.dat"_s), "earlier");
        writeFile(path(u"protege/lecture-seule.dat"_s), "earlier");
        // The files in protege are written and given their modes first. Once the next line takes
        // away the folder's write permission, no file can be created there.
        QVERIFY(QFile::setPermissions(path(u"protege/lecture-seule.dat"_s), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(path(u"protege"_s), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QDir(dir_.path()).mkdir(u"ouvert"_s));
        writeFile(path(u"ouvert/lecture-seule.dat"_s), "earlier");
        // ouvert keeps its write permission; only this one file inside it is read-only.
        QVERIFY(QFile::setPermissions(path(u"ouvert/lecture-seule.dat"_s), QFile::ReadOwner));
        QVERIFY(QDir(dir_.path()).mkdir(u"secret"_s));
        // secret allows writing and search but not reading, so its entries cannot be listed.
        QVERIFY(QFile::setPermissions(path(u"secret"_s), QFile::WriteOwner | QFile::ExeOwner));
        // A folder that cannot be searched, and a link leading into it.
        QVERIFY(QDir(dir_.path()).mkdir(u"ferme"_s));
        writeFile(path(u"ferme/a.dat"_s), "earlier");
        // ferme allows reading but not search, so a.dat cannot be reached by its path. The file is
        // written before search is removed.
        QVERIFY(QFile::setPermissions(path(u"ferme"_s), QFile::ReadOwner | QFile::WriteOwner));
        // The relative target is resolved from ouvert. Looking at the file through the link is
        // therefore refused for access, not reported as "no such file".
        QVERIFY(QFile::link(u"../ferme/a.dat"_s, path(u"ouvert/vers-ferme.dat"_s)));
    }

    void init()
    {
        w_ = showWindow(dir_.path(), messages_);
        QVERIFY(w_);
    }

    void cleanup() { w_.reset(); }

    // Gives the three restricted folders full owner rights back so QTemporaryDir can delete their
    // contents. ouvert never lost any right.
    void cleanupTestCase()
    {
        // Let the temporary folder be removed.
        for (const char* name : {"protege", "secret", "ferme"})
            QFile::setPermissions(path(QLatin1StringView(name)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void unreadableFile()
    {
        // Loading the file without read permission must give exactly one message, with the full
        // path, and leave every button and the output in their first state.
        QVERIFY(clickEntry(ui(*w_).File_In, u"cache.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le fichier « %1 » ne peut pas être ouvert : accès refusé.")
                     .arg(path(u"cache.dat"_s)));
        QCOMPARE(describe(*w_),
                 u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s);
    }

    void unreadableFolder()
    {
        // After refusing the folder, both lists still show the temporary folder and nothing else
        // about the window changes. cleanPath makes the path comparable to what the lists report.
        const QString before = describe(*w_);
        QVERIFY(doubleClickEntry(ui(*w_).Dir_In, u"secret"_s));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le dossier « %1 » ne peut pas être ouvert : accès refusé.")
                     .arg(path(u"secret"_s)));
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).File_In->folder(), QDir::cleanPath(dir_.path()));
        QCOMPARE(describe(*w_), before);
    }

    void savingWithoutPermission_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The reasons holding %1 get the folder's path in savingWithoutPermission. The others are
        // used as written.
        QTest::newRow("new file in a folder without write permission")
            << u"protege"_s << u"nouveau.dat"_s
            << u"impossible d'écrire dans le dossier « %1 » : accès refusé."_s;
        QTest::newRow("read-only file in a folder without write permission")
            << u"protege"_s << u"lecture-seule.dat"_s
            << u"impossible d'écrire dans le dossier « %1 » : accès refusé."_s;
        QTest::newRow("read-only file")
            << u"ouvert"_s << u"lecture-seule.dat"_s
            << u"le fichier existant ne peut pas être remplacé : accès refusé."_s;
        // Only "no such file" means a new file: the link is never replaced by a file.
        QTest::newRow("a link into a folder that cannot be searched")
            << u"ouvert"_s << u"vers-ferme.dat"_s
            << u"impossible de savoir s'il existe déjà : accès refusé."_s;
    }

    void savingWithoutPermission()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        generateAndChooseOutput(folder, name);
        // QVERIFY inside the helper only returns from the helper, so its failure is checked here
        // before going on.
        if (QTest::currentTestFailed())
            return;
        const QString target = path(folder + u'/' + name);
        // Snapshots before the save: the files listed, hidden ones included so a leftover
        // temporary file would show; the target's contents; and its link target, which is empty
        // when it is not a link.
        const QStringList files = QDir(path(folder)).entryList(QDir::Files | QDir::Hidden);
        const QByteArray earlier = contents(target);
        const QString leadsTo = QFileInfo(target).symLinkTarget();
        const QString before = describe(*w_);
        QVERIFY(press(ui(*w_).Bt_Sauve));

        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].title, u"Sauvegarde impossible"_s);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2")
                     .arg(target, reason.contains(u"%1"_s) ? reason.arg(path(folder)) : reason));
        // A refused save changes nothing: window state, file contents, link and folder listing are
        // all compared with the snapshots.
        QCOMPARE(describe(*w_), before);
        QCOMPARE(contents(target), earlier);
        QCOMPARE(QFileInfo(target).symLinkTarget(), leadsTo);
        QCOMPARE(QDir(path(folder)).entryList(QDir::Files | QDir::Hidden), files);
    }

    // A folder that forbids creating files still lets its owner write a file it holds, as the
    // shell's redirection would: that file is written in place and stays the same file.
    void savingInAFolderThatForbidsNewFiles()
    {
        const QString target = path(u"protege/existant.dat"_s);
        struct stat before
        {
        };
        // Inode and mode taken before the save, to prove afterwards that the same file was
        // written.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
        generateAndChooseOutput(u"protege"_s, u"existant.dat"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(press(ui(*w_).Bt_Sauve));

        QCOMPARE(messages_.shown.size(), 1);
        // Compared as the program writes it, the two spaces included.
        QCOMPARE(messages_.shown[0].text, u"Sauvegarde de  31 points effectuée"_s);
        QCOMPARE(contents(target), fixture("entier_exemple.dat"));
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
        // Same inode means the file was written in place, not swapped for a new file, and its mode
        // is kept.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        // Only the two original files remain, so no temporary file was left in the folder that
        // forbids new files.
        QCOMPARE(QDir(path(u"protege"_s)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"existant.dat"_s, u"lecture-seule.dat"_s}));
    }

private:
    // Loads and generates the sample, then names the output as the user would: a listed file is
    // clicked, a new name typed.
    void generateAndChooseOutput(const QString& folder, const QString& name)
    {
        QVERIFY(clickEntry(ui(*w_).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QVERIFY(press(ui(*w_).Bt_Process));
        QVERIFY(doubleClickEntry(ui(*w_).Dir_Out, folder));
        // clickEntry fails for a name not listed, such as nouveau.dat, so that name is typed
        // instead. Either way the field must end up holding it.
        if (!clickEntry(ui(*w_).File_Out, name))
            ui(*w_).Txt_File_Out->setText(name);
        QCOMPARE(ui(*w_).Txt_File_Out->text(), name);
        // Cleared so the save's messages are the only ones counted.
        messages_.shown.clear();
    }
};

#else
// Permission faults are POSIX modes met as an ordinary user, whom setpriv makes: Linux only.
class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    // Every test is skipped on systems without POSIX permissions.
    void initTestCase() { QSKIP("POSIX permissions and setpriv: Linux only"); }
};
#endif

// A full application object is made here, unlike the other tests, because a window is shown.
QTEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
