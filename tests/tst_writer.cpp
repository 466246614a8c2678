// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "NotRunHere.h"
#include "TestFiles.h"

#include "contour/DatWriter.h"
#include "contour/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

using namespace contour;
using testing::contents;
using testing::fourPoints;
using testing::kFourPointsFile;
using testing::native;

namespace {

#ifdef Q_OS_UNIX
ino_t inodeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}
#endif

} // namespace

class TestWriter : public QObject
{
    Q_OBJECT

private slots:
    void separatorOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("French") << u"fr_FR"_s << u"-1234,50000"_s;
        QTest::newRow("German") << u"de_DE"_s << u"-1234,50000"_s;
        QTest::newRow("English") << u"en_US"_s << u"-1234.50000"_s;
    }

    void separatorOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, formatted);
        // fiveDecimals follows the locale's decimal separator, yet the whole contour must still
        // equal kFourPointsFile under every locale, so the file's bytes do not depend on the
        // locale passed in.
        QCOMPARE(fiveDecimals(-1234.5, QLocale(locale)), formatted);
        QCOMPARE(wholeContourBytes(fourPoints(), QLocale(locale)), kFourPointsFile);
    }

    // Saves twice into the same folder, so the second save goes over an existing file and must
    // give the same path, message and bytes as the first.
    void saveWritesAndConfirms()
    {
        QTemporaryDir dir;
        WorkingState state = fourPoints();
        for (int round = 0; round < 2; ++round) {
            const Message message =
                saveWholeContour(state, dir.path(), u"Varnel entier 12 x 180.dat"_s, QLocale::c());
            // Fichier_Out is expected to be the folder and the name joined with a slash, in the
            // form the native helper gives.
            QCOMPARE(state.Fichier_Out, native(dir.path() + u"/Varnel entier 12 x 180.dat"_s));
            // A successful save reports the point count in its text (two spaces before the 4) and
            // the saved path as its title, in plain style.
            QCOMPARE(message, (Message{u"Sauvegarde de  4 points effectuée"_s, state.Fichier_Out,
                                       MessageStyle::Plain}));
            QCOMPARE(contents(state.Fichier_Out), kFourPointsFile);
        }
        // Only the saved name may be left among the folder's visible files after both rounds.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{u"Varnel entier 12 x 180.dat"_s});
    }

    // A trailing slash on the folder is kept, so Fichier_Out holds a doubled slash. The file still
    // lands in the folder because the system reads repeated slashes as one.
    void folderEndingInASeparatorIsJoinedAsItIs()
    {
        QTemporaryDir dir;
        WorkingState state = fourPoints();
        const Message message =
            saveWholeContour(state, dir.path() + u'/', u"a.dat"_s, QLocale::c());
        QCOMPARE(message.style, MessageStyle::Plain);
        QCOMPARE(state.Fichier_Out, native(dir.path() + u"//a.dat"_s));
        QCOMPARE(contents(dir.filePath(u"a.dat"_s)), kFourPointsFile);
    }

    // Each row gives a folder, a file name and the expected reason. A reason that holds %1 is
    // filled in with the temporary folder's path before it is compared.
    void failedSaves_data()
    {
        QTest::addColumn<QString>("folder"); // relative to a temporary folder, unless absolute
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder")
            << u"absent"_s << u"a.dat"_s << u"le dossier « %1/absent » n'existe pas."_s;
        QTest::newRow("empty name") << u""_s << u""_s << u"aucun nom de fichier n'est donné."_s;
        QTest::newRow("name of a folder")
            << u""_s << u"sub"_s << u"ce nom est celui d'un dossier."_s;
        // A separator in the name, which Windows forbids: refused on every system.
        QTest::newRow("separator leading nowhere")
            << u""_s << u"nulle/part.dat"_s << testing::kWindowsForbiddenCharacters;
        QTest::newRow("folder that is a file")
            << u"existing.dat"_s << u"a.dat"_s << u"« %1/existing.dat » n'est pas un dossier."_s;
        // An absolute folder is used as it is. The device must be refused as not an ordinary file.
        QTest::newRow("device") << u"/dev"_s << u"full"_s
                                << u"ce n'est pas un fichier ordinaire."_s;
    }

    void failedSaves()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, reason);
#ifndef Q_OS_UNIX
        if (folder == u"/dev")
            QSKIP("/dev/full is a Linux device");
#endif
        // A subfolder sub and a file existing.dat with known bytes are set up. The entries are
        // listed first so the test can show that a refused save creates, removes or renames
        // nothing.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
        QFile existing(dir.filePath(u"existing.dat"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier");
        existing.close();
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        // An absolute folder is taken as it is, an empty one means the temporary folder itself,
        // and any other value is a path inside it.
        const QString folderPath = folder.startsWith(u'/') ? folder
                                   : folder.isEmpty()      ? dir.path()
                                                           : dir.filePath(folder);
        WorkingState state = fourPoints();
        const Message message = saveWholeContour(state, folderPath, name, QLocale::c());
        // Even when the save fails, Fichier_Out holds the joined path, here built with the native
        // separator.
        QCOMPARE(state.Fichier_Out, native(folderPath) + QDir::separator() + name);
        QCOMPARE(message.style, MessageStyle::Critical);
        QCOMPARE(message.title, u"Sauvegarde impossible"_s);
        // The text quotes that path and the reason. A reason holding %1 gets the temporary path
        // and then native separators, so paths in reasons are compared in native form.
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : %2")
                     .arg(state.Fichier_Out,
                          reason.contains(u"%1"_s) ? native(reason.arg(dir.path())) : reason));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The earlier file keeps its bytes, so a refused save writes into no other file.
        QCOMPARE(contents(existing.fileName()), QByteArray("earlier"));
#ifdef Q_OS_UNIX
        // On every row this checks that /dev/full exists here as a character device, which the
        // device row relies on.
        struct stat info
        {
        };
        QCOMPARE(::stat("/dev/full", &info), 0);
        QVERIFY(S_ISCHR(info.st_mode));
#endif
    }

    // A write that fails half-way (here the file-size limit, as a full disk would) leaves the
    // earlier file as it was, whether it is replaced or, having a second name, written in place.
    void failedWriteKeepsTheEarlierFile_data()
    {
        // points overrides Nb_Out, limit becomes the soft RLIMIT_FSIZE in bytes, and linked gives
        // the file a second name through a hard link.
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("linked");
        // 2000 points pass 4096 bytes early in the write. Four points give about 135 bytes, so a
        // limit of 100 cuts off only the tail.
        QTest::newRow("fails at once") << 2000 << 4096 << false;
        QTest::newRow("only the last bytes missing") << 4 << 100 << false;
        QTest::newRow("in place, fails at once") << 2000 << 4096 << true;
        QTest::newRow("in place, only the last bytes missing") << 4 << 100 << true;
    }

    void failedWriteKeepsTheEarlierFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("file-size limits (setrlimit) exist on POSIX systems only");
#else
        QFETCH(int, points);
        QFETCH(int, limit);
        QFETCH(bool, linked);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.dat"_s);
        testing::writeFile(path, "earlier");
        QStringList names{u"a.dat"_s};
        // With a hard link, both names must still show the earlier bytes after the failed save.
        if (linked) {
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"b.dat"_s))),
                     0);
            names << u"b.dat"_s;
        }

        WorkingState state = fourPoints();
        state.Nb_Out = qint16(points); // 2000 points: about 36 kB; 4 points: 135 bytes
        // The signal as a shell leaves it: the save itself must keep it from ending the program.
        std::signal(SIGXFSZ, SIG_DFL);
        // The current limits are saved, and they are restored right after the save, before any
        // later QCOMPARE can return and leave the process with a tiny file-size limit.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the soft one can be
        // raised back without privileges.
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Message message = saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

        // The size limit must come back as a critical message with the file-size reason, not end
        // the process through SIGXFSZ.
        QCOMPARE(message.style, MessageStyle::Critical);
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : le fichier dépasse la "
                                "taille permise.")
                     .arg(path));
        for (const QString& name : names)
            QCOMPARE(contents(dir.filePath(name)), QByteArray("earlier"));
        // Hidden is included, so a temporary file left beside the earlier names would make the
        // lists differ.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
#endif
    }

    // A file written in place on a full disk: the space is looked for before the file is
    // touched.
    void fullDiskRefusesBeforeWritingInPlace()
    {
#ifndef Q_OS_UNIX
        QSKIP("a small file system of its own needs a Linux mount namespace");
#else
        // The test needs a folder on a small file system of its own, named by this variable.
        // Without it, the test reports that it was not run.
        const QString small = qEnvironmentVariable("VARNEL_SMALL_FS_DIR");
        if (small.isEmpty())
            NOT_RUN_HERE(
                "needs VARNEL_SMALL_FS_DIR, a small file system of its own (CTest mounts one)");
        // The XXXXXX template makes QTemporaryDir create a uniquely named folder on that small
        // file system.
        QTemporaryDir dir(small + u"/ecriture-XXXXXX"_s);
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"a.dat"_s);
        testing::writeFile(path, "earlier");
        // The second name means the save must write into the existing file rather than put a new
        // one in its place.
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"b.dat"_s))), 0);
        // Unbuffered 4096-byte blocks are written until one comes up short, leaving less than a
        // block free on the file system.
        QFile filler(dir.filePath(u"remplissage"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        WorkingState state = fourPoints();
        state.Nb_Out = 2000; // about 36 kB, more than a block
        Message message = saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c());
        // The save must find there is no room and refuse before touching the file, so both names
        // still read "earlier".
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : le disque est plein.")
                     .arg(path));
        QCOMPARE(contents(path), QByteArray("earlier"));
        QCOMPARE(contents(dir.filePath(u"b.dat"_s)), QByteArray("earlier"));

        // Removing the filler frees the space. The same save must then succeed, and reading b.dat
        // shows that the new bytes went into the same file.
        QVERIFY(filler.remove());
        message = saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c());
        QCOMPARE(message.style, MessageStyle::Plain);
        QCOMPARE(contents(dir.filePath(u"b.dat"_s)), wholeContourBytes(state, QLocale::c()));
#endif
    }

    // Saving over a file keeps it the file it was: its other names, its links, its mode and
    // owner.
    void otherNamesOfTheFileSeeTheNewContents()
    {
#ifndef Q_OS_UNIX
        QSKIP("hard links are kept on POSIX systems; on Windows a save replaces the file");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.dat"_s);
        testing::writeFile(path, "earlier");
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"b.dat"_s))), 0);
        // The inode is taken before the save. Both names must show it afterwards, so the file was
        // rewritten and not swapped for a new one.
        const ino_t inode = inodeOf(path);

        WorkingState state = fourPoints();
        QCOMPARE(saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c()).style,
                 MessageStyle::Plain);
        QCOMPARE(contents(path), kFourPointsFile);
        QCOMPARE(contents(dir.filePath(u"b.dat"_s)), kFourPointsFile);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(inodeOf(dir.filePath(u"b.dat"_s)), inode);
        // Hidden is included so that any temporary file left behind would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"a.dat"_s, u"b.dat"_s}));
#endif
    }

    void symbolicLinksStayLinks_data()
    {
        // A target starting with a slash is made absolute by putting the temporary path in front
        // of it. receiver is the file that must end up with the new bytes.
        QTest::addColumn<QString>("linkTarget"); // relative to the temporary folder, or absolute
        QTest::addColumn<QString>("receiver");   // the file that must receive the contents
        QTest::newRow("absolute link") << u"/sub/reel.dat"_s << u"sub/reel.dat"_s;
        QTest::newRow("relative link") << u"sub/reel.dat"_s << u"sub/reel.dat"_s;
        // relais.dat is itself a link to reel.dat, so writing through lien.dat follows two links.
        QTest::newRow("link to a link") << u"sub/relais.dat"_s << u"sub/reel.dat"_s;
        // nouveau.dat does not exist, so the save must create the file that the dangling link
        // names.
        QTest::newRow("dangling link") << u"sub/nouveau.dat"_s << u"sub/nouveau.dat"_s;
    }

    void symbolicLinksStayLinks()
    {
#ifndef Q_OS_UNIX
        QSKIP("QFile::link makes shortcuts (.lnk), not symbolic links, on Windows");
#else
        QFETCH(QString, linkTarget);
        QFETCH(QString, receiver);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
        testing::writeFile(dir.filePath(u"sub/reel.dat"_s), "earlier");
        // The relative target reel.dat resolves inside sub, where relais.dat sits.
        QVERIFY(QFile::link(u"reel.dat"_s, dir.filePath(u"sub/relais.dat"_s)));
        const QString target = linkTarget.startsWith(u'/') ? dir.path() + linkTarget : linkTarget;
        QVERIFY(QFile::link(target, dir.filePath(u"lien.dat"_s)));
        // The resolved target is taken before the save, so the test can show afterwards that the
        // link still leads to the same place.
        const QString leadsTo = QFile::symLinkTarget(dir.filePath(u"lien.dat"_s));
        // These are the names expected in sub, in the by-name order entryList uses. A new receiver
        // such as nouveau.dat sorts before reel.dat, hence the prepend.
        QStringList expected{u"reel.dat"_s, u"relais.dat"_s};
        if (!expected.contains(QFileInfo(receiver).fileName()))
            expected.prepend(QFileInfo(receiver).fileName());

        WorkingState state = fourPoints();
        const Message message = saveWholeContour(state, dir.path(), u"lien.dat"_s, QLocale::c());
        QCOMPARE(message.style, MessageStyle::Plain);
        // The success title is the path as given, lien.dat, not the file it leads to.
        QCOMPARE(message.title, dir.filePath(u"lien.dat"_s));
        QVERIFY(QFileInfo(dir.filePath(u"lien.dat"_s)).isSymLink());
        QCOMPARE(QFile::symLinkTarget(dir.filePath(u"lien.dat"_s)), leadsTo);
        QCOMPARE(contents(dir.filePath(receiver)), kFourPointsFile);
        QVERIFY(QFileInfo(dir.filePath(u"sub/relais.dat"_s)).isSymLink());
        // System is included so that symbolic links, broken ones too, are listed, and every entry
        // in sub is counted.
        QCOMPARE(QDir(dir.filePath(u"sub"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 expected);
#endif
    }

    // A link that leads round in a loop cannot be looked at: the save is refused, and the links
    // stay links.
    void linkLoopIsLeftAsItIs()
    {
#ifndef Q_OS_UNIX
        QSKIP("QFile::link makes shortcuts (.lnk), not symbolic links, on Windows");
#else
        QTemporaryDir dir;
        // a.dat and b.dat point at each other, so resolving either one never ends.
        QVERIFY(QFile::link(u"b.dat"_s, dir.filePath(u"a.dat"_s)));
        QVERIFY(QFile::link(u"a.dat"_s, dir.filePath(u"b.dat"_s)));
        WorkingState state = fourPoints();
        const Message message = saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c());
        // The reason says that whether the file exists could not be found out, and gives the loop
        // of links as the cause.
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : impossible de savoir "
                                "s'il existe déjà : trop de liens symboliques (boucle).")
                     .arg(dir.filePath(u"a.dat"_s)));
        QCOMPARE(QFile::symLinkTarget(dir.filePath(u"a.dat"_s)), dir.filePath(u"b.dat"_s));
        QCOMPARE(QFile::symLinkTarget(dir.filePath(u"b.dat"_s)), dir.filePath(u"a.dat"_s));
        // Both names must stay links to each other, and no other entry may appear.
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{u"a.dat"_s, u"b.dat"_s}));
#endif
    }

    // An access control list and extended attributes stay what they were, the group's rights
    // included, whether the file is replaced or written in place.
    void accessListAndAttributesAreKept_data()
    {
        // False leaves a single name, so the file may be replaced. True adds the hard link b.dat,
        // so the save writes in place.
        QTest::addColumn<bool>("linked");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place") << true;
    }

    void accessListAndAttributesAreKept()
    {
#ifndef Q_OS_LINUX
        QSKIP("POSIX access control lists and extended attributes: Linux");
#else
        QFETCH(bool, linked);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.dat"_s);
        testing::writeFile(path, "earlier");
        // Mode 0640 is set before the access list, so the group class starts as read and write is
        // granted only through the list.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        if (linked)
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"b.dat"_s))),
                     0);
        // Runs a command-line tool and returns its standard output. It returns nothing if the tool
        // failed to finish, crashed or exited with a non-zero code.
        const auto tool = [&](const QString& program,
                              const QStringList& arguments) -> std::optional<QString> {
            QProcess process;
            process.start(program, arguments);
            if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                return std::nullopt;
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        // A user with rights of their own, and a group that the mask narrows.
        if (!tool(u"setfacl"_s, {u"-m"_s, u"u:65534:rw,g::rw,m::r"_s, path}))
            NOT_RUN_HERE(
                "setfacl (Debian's acl) or access control lists on this file system are missing");
        // A user attribute with a non-ASCII value, which must read the same after the save.
        if (!tool(u"setfattr"_s, {u"-n"_s, u"user.varnel"_s, u"-v"_s, u"gardé"_s, path}))
            NOT_RUN_HERE(
                "setfattr (Debian's attr) or user attributes on this file system are missing");
        // Builds one text from the access list, with numeric ids and no header, and the user
        // attributes. A tool that fails adds "?", so a failure after the save cannot match the
        // text from before.
        const auto described = [&] {
            return tool(u"getfacl"_s, {u"-c"_s, u"-n"_s, path}).value_or(u"?"_s) +
                   tool(u"getfattr"_s, {u"-d"_s, u"--absolute-names"_s, path}).value_or(u"?"_s);
        };
        const QString before = described();
        // Makes sure the access list entry and the attribute were really set before the save is
        // judged.
        QVERIFY2(before.contains(u"user:65534:rw-"_s) && before.contains(u"user.varnel"_s),
                 qPrintable(before));
        struct stat earlier
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &earlier), 0);

        WorkingState state = fourPoints();
        QCOMPARE(saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c()).style,
                 MessageStyle::Plain);
        QCOMPARE(contents(path), kFourPointsFile);
        QCOMPARE(described(), before);
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_mode, earlier.st_mode); // the group bits stay the mask's r--
        // The inode stays the same only when the file is written in place. A replaced file gets a
        // new inode yet must carry the same list and attributes.
        QCOMPARE(after.st_ino == earlier.st_ino, linked);
#endif
    }

    void modeAndOwnerAreKept_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place") << true;
    }

    void modeAndOwnerAreKept()
    {
#ifndef Q_OS_UNIX
        QSKIP("modes and owners are POSIX; on Windows a replaced file takes its folder's "
              "permissions");
#else
        QFETCH(bool, linked);
        QTemporaryDir dir;
        // The path is kept as encoded bytes for the POSIX calls below.
        const QByteArray path = QFile::encodeName(dir.filePath(u"a.dat"_s));
        testing::writeFile(dir.filePath(u"a.dat"_s), "earlier");
        if (linked)
            QCOMPARE(::link(path, QFile::encodeName(dir.filePath(u"b.dat"_s))), 0);
        // 0604 is an unusual mode, so a file created with default permissions would show a
        // different mode.
        QCOMPARE(::chmod(path, 0604), 0);
        // Where the file can be given to someone else (as root, but not as the root of a user
        // namespace), the new file must still belong to them.
        const bool givenAway = ::geteuid() == 0 && ::chown(path, 65534, 65534) == 0;
        struct stat before
        {
        };
        QCOMPARE(::stat(path, &before), 0);

        WorkingState state = fourPoints();
        QCOMPARE(saveWholeContour(state, dir.path(), u"a.dat"_s, QLocale::c()).style,
                 MessageStyle::Plain);
        struct stat after
        {
        };
        QCOMPARE(::stat(path, &after), 0);
        QCOMPARE(contents(dir.filePath(u"a.dat"_s)), kFourPointsFile);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // Mode and ids are checked either way. Without giving the file away first, keeping the
        // current user as owner proves little, so the test reports that part as not run.
        if (!givenAway)
            NOT_RUN_HERE("the owner was kept; giving the file to another owner first needs root");
#endif
    }
};

// QTEST_APPLESS_MAIN runs the test class without creating any application object.
QTEST_APPLESS_MAIN(TestWriter)
#include "tst_writer.moc"
