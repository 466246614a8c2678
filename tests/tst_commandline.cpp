// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "ProgramRun.h"
#include "TestFiles.h"
#include "app/CommandLine.h"
#include "app/WindowStart.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

// Its title line starts with "Profil" instead of the program's title, so the run stops on it
// before reading any point; the "not a half contour" row uses it.
const QByteArray kForeign = "Profil : 12 x 90\r\n0 0\r\n";
// Four points and none of them at (0, 0): the last one is (0.1, -0.05). The header reads, so the
// refusal comes from generation ("generation refused").
const QByteArray kNoOrigin = "Varnel : 12 x 90 - a\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0.1 -0.05\r\n";
// The width in the comment is the word "douze", not a number, so the title cannot be read and the
// file is refused before any point is used.
const QByteArray kBadTitle = "Varnel : douze x 90 - a\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n";
// A reference to kSmallHalfContour, not a copy. As the expected lines show, its conversion writes
// "Varnel entier 1 x 4.dat" with 4 points.
const QByteArray& kSmall = kSmallHalfContour;
// A comment with a decimal comma, quoted so that the comma stays in it.
const QByteArray kCommaTitle = "\"Varnel : 7,5 x 30,25 - virgule\"\r\n1 0\r\n0.5 -0.2\r\n0.2 "
                               "-0.1\r\n0 0\r\n";

// The output name that demi.dat's conversion produces. Every successful run of demi.dat is checked
// by comparing this file with the fixture "entier_exemple.dat".
const QString kSample = u"Varnel entier 12 x 180.dat"_s;

} // namespace

// The real program given file names: it converts without a window, as the window would.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Every name the tests give is relative to the temporary folder. reset() empties that folder
    // before each test.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs the program in the temporary folder with no display of any kind, in a locale, and
    // with a platform plugin named when one is given.
    Run run(const QStringList& arguments, const QString& locale = u"C"_s,
            const QString& platform = QString(), const std::function<void()>& inChild = {})
    {
        // waitForRun fills the Run's status, out and err, which the tests compare.
        QProcess process;
#ifdef Q_OS_UNIX
        // The modifier runs in the child process before the program starts, so limits and signal
        // dispositions set there touch only the program and not this test process. Only
        // fileSizeLimitRefusesOneFile passes one.
        if (inChild)
            process.setChildProcessModifier(inChild);
#else
        Q_UNUSED(inChild);
#endif
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves the program no display to
        // reach. Removing LANGUAGE, LC_NUMERIC and LANG leaves LC_ALL as the only locale variable,
        // so the locale argument alone decides the decimal separator.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_NUMERIC", "LANG"})
            environment.remove(QString::fromLatin1(name));
        // Under POSIX, LC_ALL overrides every LC_ category. The default "C" locale has no decimal
        // comma.
        environment.insert(u"LC_ALL"_s, locale);
        // With an empty platform QT_QPA_PLATFORM stays unset. needsNoDisplay names "xcb" to check
        // that the conversion never asks the platform for a display.
        if (!platform.isEmpty())
            environment.insert(u"QT_QPA_PLATFORM"_s, platform);
        process.setProcessEnvironment(environment);
        // Relative arguments resolve in the temporary folder, which is why outputs with no -o are
        // printed as "./Varnel entier …".
        process.setWorkingDirectory(dir_.path());
        // VARNEL_PROGRAM is a macro holding the path of the built program, so the real executable
        // is tested with its real exit status.
        process.start(QStringLiteral(VARNEL_PROGRAM), arguments);
        Run done = waitForRun(process);
#ifdef Q_OS_WIN
        // There lines end in CR LF and paths show "\\": read back as here.
        for (QString* text : {&done.out, &done.err})
            text->remove(u'\r').replace(u'\\', u'/');
#endif
        // After the Windows rewrite, out and err can be compared with the same literals on every
        // platform.
        return done;
    }

    void reset()
    {
        // Removing the whole folder also drops outputs and links left by an earlier test or data
        // row. The next line recreates the folder.
        QDir(dir_.path()).removeRecursively();
        // QVERIFY returns from reset() on failure. init() then ends too, and Qt Test reports the
        // failure before the test runs.
        QVERIFY(QDir().mkpath(dir_.path()));
        // Each input written here is later named by a data row or test. demi.dat is the reference
        // half contour, whose whole contour is entier_exemple.dat.
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
        writeFile(path(u"etranger.dat"_s), kForeign);
        writeFile(path(u"sansorigine.dat"_s), kNoOrigin);
        writeFile(path(u"titre.dat"_s), kBadTitle);
        writeFile(path(u"petit.dat"_s), kSmall);
        writeFile(path(u"virgule.dat"_s), kCommaTitle);
        // The output folder for -o. usageErrors checks that it stays empty when a run is refused
        // for its usage.
        QVERIFY(QDir().mkpath(path(u"entiers"_s)));
        // A folder where the whole contour of petit.dat would go.
        QVERIFY(QDir().mkpath(path(u"bloque/Varnel entier 1 x 4.dat"_s)));
    }

private slots:
    // Qt Test calls init() before each test function and before each data row, so every case
    // starts from the same files.
    void init()
    {
        reset();
    }

    // One file at a time: what the window would do with it, and the exit status.
    void eachFile_data()
    {
        // status is the exit code, out the standard output and err the standard error. An err that
        // does not end in a newline is checked as a prefix only, by eachFile.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // With no -o, the output goes to the current folder and is printed as "./" followed by the
        // name.
        QTest::newRow("accepted") << QStringList{u"-c"_s, u"demi.dat"_s} << 0
                                  << u"demi.dat → ./Varnel entier 12 x 180.dat : 31 points\n"_s
                                  << QString();
        QTest::newRow("accepted, long option")
            << QStringList{u"demi.dat"_s, u"--convertir"_s} << 0
            << u"demi.dat → ./Varnel entier 12 x 180.dat : 31 points\n"_s << QString();
        // The folder is printed exactly as given, trailing slash included: "entiers/" gives
        // "entiers/Varnel entier …".
        QTest::newRow("accepted, into a folder")
            << QStringList{u"-o"_s, u"entiers/"_s, u"demi.dat"_s} << 0
            << u"demi.dat → entiers/Varnel entier 12 x 180.dat : 31 points\n"_s << QString();
        // "-co" groups -c and -o, and -o still takes the next argument as its folder.
        QTest::newRow("accepted, into a folder, -c too")
            << QStringList{u"-co"_s, u"entiers/"_s, u"demi.dat"_s} << 0
            << u"demi.dat → entiers/Varnel entier 12 x 180.dat : 31 points\n"_s << QString();
        // A refused file gives exit status 1, nothing on standard output, and one line on standard
        // error naming the file.
        QTest::newRow("not a half contour")
            << QStringList{u"-c"_s, u"etranger.dat"_s} << 1 << QString()
            << u"etranger.dat : Impossible de continuer : Fichier non issu de Vevozed v2.1.1 ou "
               "supérieure\n"_s;
        QTest::newRow("missing file")
            << QStringList{u"-c"_s, u"absent.dat"_s} << 1 << QString()
            << u"absent.dat : Impossible de continuer : Le fichier « absent.dat » ne peut pas "
               "être ouvert : il n'existe pas ou plus.\n"_s;
        QTest::newRow("generation refused")
            << QStringList{u"-c"_s, u"sansorigine.dat"_s} << 1 << QString()
            << u"sansorigine.dat : Alerte ! : Impossible de traiter le fichier ! Aucun point "
               "n'est à l'origine (0, 0).\n"_s;
        // No trailing newline: only the beginning of the message is compared.
        QTest::newRow("title unreadable")
            << QStringList{u"-c"_s, u"titre.dat"_s} << 1 << QString()
            << u"titre.dat : Alerte ! : Le commentaire du fichier ne peut pas être lu : "_s;
        // bloque holds a folder named like petit.dat's output, so the save fails and no file is
        // written.
        QTest::newRow("save failed")
            << QStringList{u"-o"_s, u"bloque"_s, u"petit.dat"_s} << 1 << QString()
            << u"petit.dat : Sauvegarde impossible : Le fichier « bloque/Varnel entier 1 x 4.dat "
               "» n'a pas été enregistré : ce nom est celui d'un dossier.\n"_s;
    }

    void eachFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run done = run(arguments);
        QCOMPARE(done.status, status);
        QCOMPARE(done.out, out);
        // The title refusal explains the expected form at length: its beginning is enough.
        if (err.isEmpty() || err.endsWith(u'\n'))
            QCOMPARE(done.err, err);
        else
            QVERIFY2(done.err.startsWith(err) && done.err.count(u'\n') == 1, qPrintable(done.err));
        // Only successful rows are checked for their output file. The folder is the argument after
        // the last "-o" or "-co", or empty when there is none. The bound i + 1 < size keeps
        // arguments[i + 1] in range.
        if (status == 0) {
            QString folder;
            for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
                if (arguments[i] == u"-o" || arguments[i] == u"-co")
                    folder = arguments[i + 1];
            }
            // The folder is joined to kSample without a separator, which is why the rows give
            // "entiers/" with its slash. For example, "entiers/" + kSample gives "entiers/Varnel
            // entier 12 x 180.dat", and an empty folder gives the file in the temporary folder
            // itself.
            QCOMPARE(contents(path(folder + kSample)), fixture("entier_exemple.dat"));
        }
    }

    // Names alone open the window: on which folder, with which file to load.
    void windowStart_data()
    {
        // folder and file are relative to the temporary folder. notOpened lists, in order, the
        // names after the first.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file"); // none when empty
        QTest::addColumn<QStringList>("notOpened");
        // With no names, the window starts in the current folder with no file to load.
        QTest::newRow("nothing") << QStringList{} << u"."_s << QString() << QStringList{};
        QTest::newRow("a file") << QStringList{u"demi.dat"_s} << u"."_s << u"demi.dat"_s
                                << QStringList{};
        // The path is cleaned before comparing, so "entiers/../demi.dat" is expected as demi.dat
        // in ".".
        QTest::newRow("a file elsewhere")
            << QStringList{u"entiers/../demi.dat"_s} << u"."_s << u"demi.dat"_s << QStringList{};
        QTest::newRow("a folder") << QStringList{u"entiers"_s} << u"entiers"_s << QString()
                                  << QStringList{};
        // A missing file is still the one to load, and its folder is not taken as the starting
        // folder: the window stays on ".".
        QTest::newRow("a missing file: the current folder")
            << QStringList{u"entiers/absent.dat"_s} << u"."_s << u"entiers/absent.dat"_s
            << QStringList{};
        // Only the first name is loaded. The rest, absent.dat included, are kept in notOpened in
        // the order given.
        QTest::newRow("several files: the first")
            << QStringList{u"petit.dat"_s, u"demi.dat"_s, u"absent.dat"_s} << u"."_s
            << u"petit.dat"_s << QStringList{u"demi.dat"_s, u"absent.dat"_s};
        // "--" is dropped, and the name after it is taken as a file even though it starts with a
        // dash.
        QTest::newRow("a name that looks like an option, after --")
            << QStringList{u"--"_s, u"-x.dat"_s} << u"."_s << u"-x.dat"_s << QStringList{};
    }

    void windowStart()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QStringList, notOpened);
        const QDir here(dir_.path());
        // This calls windowStart directly in the test process, with the temporary folder as the
        // base, so no program is started.
        const WindowStart start = ::windowStart(names, dir_.path());
        // Both sides are cleaned and the expected side is made absolute against the temporary
        // folder, so "." and "entiers/.." forms compare equal.
        QCOMPARE(QDir::cleanPath(start.folder), QDir::cleanPath(here.absoluteFilePath(folder)));
        QCOMPARE(start.file.has_value(), !file.isEmpty());
        if (start.file)
            QCOMPARE(QDir::cleanPath(*start.file), QDir::cleanPath(here.absoluteFilePath(file)));
        QCOMPARE(start.notOpened, notOpened);
    }

    // Any option asks for the program without its window; names alone, or after "--", do not.
    void optionsMeanNoWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("names") << QStringList{u"a.dat"_s, u"b.dat"_s} << false;
        QTest::newRow("a lone dash is a name") << QStringList{u"-"_s} << false;
        QTest::newRow("after --") << QStringList{u"--"_s, u"-c"_s} << false;
        QTest::newRow("-c after a name") << QStringList{u"a.dat"_s, u"-c"_s} << true;
        QTest::newRow("-o") << QStringList{u"-o"_s, u"x"_s, u"a.dat"_s} << true;
        QTest::newRow("--help") << QStringList{u"--help"_s} << true;
        QTest::newRow("unknown") << QStringList{u"--vite"_s} << true;
    }

    void optionsMeanNoWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, commandLine);
        // argv[0] holds a program name, as main would receive it, so the options start at index 1.
        QList<QByteArray> bytes{"varnel-entier"};
        for (const QString& argument : arguments)
            bytes << argument.toUtf8();
        // The char pointers point into the QByteArrays in bytes, which stay alive and unchanged
        // until wantsCommandLine returns.
        std::vector<char*> argv;
        for (QByteArray& argument : bytes)
            argv.push_back(argument.data());
        // The row "-c after a name" shows that an option anywhere before "--" turns the window
        // off. The row "after --" shows that the same "-c" after "--" does not.
        QCOMPARE(wantsCommandLine(int(argv.size()), argv.data()), commandLine);
    }

    // The real program given several names without -c: its window opens on the first, and the
    // others are named on the standard error as not opened.
    void severalNamesOpenTheFirst()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start with no display. It keeps running until the
        // scope guard kills it.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir_.path());
        // Set to standard error so that canReadLine and readLine below read the program's messages
        // and not its standard output.
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(VARNEL_PROGRAM),
                      {u"demi.dat"_s, u"petit.dat"_s, u"absent.dat"_s});
        // Failing here returns before the guard exists, when there is no running process to stop.
        QVERIFY(process.waitForStarted());
        // The window never exits by itself, so the guard kills it and waits on every way out of
        // the test, a failed QCOMPARE included.
        const auto stop = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        // The program's own lines, not what Qt may say of the platform.
        QString text;
        // 30 seconds in all, polled one second at a time. The loop also stops early if the program
        // exits, so a crash cannot hang the test.
        QDeadlineTimer deadline(30000);
        // Two lines are expected, one for each name after the first.
        while (text.count(u'\n') < 2 && !deadline.hasExpired() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            while (process.canReadLine()) {
                // "\r" is removed so that Windows line ends compare like the literal below.
                const QString line = QString::fromUtf8(process.readLine()).remove(u'\r');
                if (line.startsWith(u"varnel-entier : "))
                    text += line;
            }
        }
        QCOMPARE(text, u"varnel-entier : « petit.dat » n'est pas ouvert : la fenêtre ouvre un seul "
                       "fichier (-c convertit plusieurs fichiers).\n"
                       "varnel-entier : « absent.dat » n'est pas ouvert : la fenêtre ouvre un "
                       "seul fichier (-c convertit plusieurs fichiers).\n"_s);
        // The window is running, and nothing was converted.
        QCOMPARE(process.state(), QProcess::Running);
        // The window only opened demi.dat. Its output in the temporary folder would mean something
        // was converted.
        QVERIFY(!QFile::exists(path(kSample)));
    }

    // Refused files do not stop the others, and the run says that one at least was refused.
    void mixedRun()
    {
        // Refused and accepted files alternate: etranger.dat, then demi.dat, then sansorigine.dat,
        // then petit.dat. The accepted ones come out in their own order on standard output.
        const Run done = run({u"-o"_s, u"entiers"_s, u"etranger.dat"_s, u"demi.dat"_s,
                              u"sansorigine.dat"_s, u"petit.dat"_s});
        // Status 1 once at least one file is refused, even though two were converted.
        QCOMPARE(done.status, 1);
        QCOMPARE(done.out, u"demi.dat → entiers/Varnel entier 12 x 180.dat : 31 points\n"
                           "petit.dat → entiers/Varnel entier 1 x 4.dat : 4 points\n"_s);
        // Skipping empty parts drops the empty string after the final newline, leaving one entry
        // for each refused file.
        const QStringList refused = done.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(refused.size(), 2);
        QVERIFY(refused[0].startsWith(u"etranger.dat : Impossible de continuer : "_s));
        QVERIFY(refused[1].startsWith(u"sansorigine.dat : Alerte ! : "_s));
        QCOMPARE(contents(path(u"entiers/"_s + kSample)), fixture("entier_exemple.dat"));
        // entryList sorts by name, so "Varnel entier 1 x 4.dat" comes first: after "Varnel entier
        // 1", a space sorts before the "2" of "12". Only these two files exist, so the refused
        // inputs wrote nothing.
        QCOMPARE(QDir(path(u"entiers"_s)).entryList(QDir::Files),
                 (QStringList{u"Varnel entier 1 x 4.dat"_s, kSample}));
    }

    void usageErrors_data()
    {
        // problem is the text after "varnel-entier : " on the first line of standard error.
        // usageErrors adds the hint line.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // The output folder must already exist. The run does not create it.
        QTest::newRow("output folder missing") << QStringList{u"-o"_s, u"nulle"_s, u"demi.dat"_s}
                                               << u"le dossier de sortie « nulle » n'existe pas."_s;
        QTest::newRow("output folder is a file")
            << QStringList{u"-o"_s, u"demi.dat"_s, u"petit.dat"_s}
            << u"« demi.dat » n'est pas un dossier."_s;
        // Having -o and its folder is not enough: at least one file name must follow.
        QTest::newRow("no file after -o")
            << QStringList{u"-o"_s, u"entiers"_s} << u"aucun fichier à convertir."_s;
        QTest::newRow("-o without its folder")
            << QStringList{u"-o"_s} << u"l'option -o attend le dossier où écrire."_s;
        QTest::newRow("unknown option")
            << QStringList{u"--vite"_s, u"demi.dat"_s} << u"option inconnue « --vite »."_s;
        // "-style" is read as grouped short options, so the first unknown letter, "-s", is the one
        // reported.
        QTest::newRow("a window option")
            << QStringList{u"-style"_s, u"fusion"_s, u"demi.dat"_s} << u"option inconnue « -s »."_s;
        QTest::newRow("no file after -c")
            << QStringList{u"-c"_s} << u"aucun fichier à convertir."_s;
        // The long form of -c is refused with "=value", and so is --version in the next row.
        QTest::newRow("a value given to -c")
            << QStringList{u"--convertir=oui"_s, u"demi.dat"_s}
            << u"l'option « --convertir » ne prend pas de valeur."_s;
        // Without a value, --version is accepted, as helpAndVersion shows.
        QTest::newRow("a value given to --version")
            << QStringList{u"--version=2"_s} << u"l'option « --version » ne prend pas de valeur."_s;
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        // The listing before the run, compared afterwards, shows that a usage error creates and
        // removes nothing.
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries);
        const Run done = run(arguments);
        // Status 2 is kept for usage errors, apart from the status 1 of refused files.
        QCOMPARE(done.status, 2);
        QCOMPARE(done.out, QString());
        // The exact standard error: the problem, then a line pointing to --help.
        QCOMPARE(done.err,
                 u"varnel-entier : "_s + problem + u"\nEssayez « varnel-entier --help ».\n"_s);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries), before);
        // entiers exists from reset(). It must still hold nothing, even for rows that named it
        // with -o.
        QVERIFY(QDir(path(u"entiers"_s)).isEmpty());
    }

    void helpAndVersion()
    {
        // The long and short forms must print the same text.
        for (const char* option : {"--version", "-V"}) {
            const Run done = run({QString::fromLatin1(option)});
            QCOMPARE(done.status, 0);
            // The version line uses kVersion without its first character.
            QCOMPARE(done.out,
                     u"varnel-entier "_s + QString::fromUtf16(contour::kVersion).sliced(1) +
                         u"\nCopyright © 2026 Les auteurs de Varnel entier.\n"
                         "Licence GPLv3+ : GNU GPL version 3 ou ultérieure "
                         "<https://gnu.org/licenses/gpl.html>.\n"
                         "Ceci est un logiciel libre : vous êtes libre de le modifier et de le "
                         "redistribuer.\n"
                         "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n"_s);
        }
        // The same checks are made for --help and -h.
        for (const char* option : {"--help", "-h"}) {
            const Run done = run({QString::fromLatin1(option)});
            QCOMPARE(done.status, 0);
            // Only the beginning of the help is compared exactly. Later parts are checked with
            // contains.
            QVERIFY(done.out.startsWith(u"Usage : varnel-entier [FICHIER.dat | DOSSIER]\n"
                                        "        varnel-entier -c [-o DOSSIER] FICHIER.dat…\n"_s));
            QString examples = u"Exemples : varnel-entier -o entiers demis/*.dat      (Linux)\n"
                               "           varnel-entier -o entiers demis\\*.dat     (Windows : "
                               "cmd, PowerShell)\n"_s;
#ifdef Q_OS_WIN
            examples.replace(u'\\', u'/'); // as run() reads the output back there
#endif
            QVERIFY2(done.out.contains(examples), qPrintable(done.out));
            // The help states the three exit statuses that the other tests check: 0, 1 and 2.
            QVERIFY(done.out.contains(u"Code de retour : 0 si tout est converti ; 1 si un fichier "
                                      u"au moins est refusé ou si la\nsortie standard n'a pas pu "
                                      u"être écrite ; 2 pour une erreur d'utilisation.\n"_s));
#ifndef Q_OS_WIN
            // The line about stopping on signals is expected only outside Windows.
            QVERIFY(done.out.contains(u"Ctrl+C, SIGTERM ou SIGHUP arrêtent la conversion"_s));
#endif
            // Help goes to standard output only.
            QCOMPARE(done.err, QString());
        }
    }

    // Two inputs of one run that would write the same file: the second is refused, naming
    // both, and the first one's output stays.
    void outputsNeverCollide()
    {
        // An identical copy of demi.dat has the same title, so both inputs name the same output.
        writeFile(path(u"copie.dat"_s), fixture("demi_exemple.dat"));
        const Run done = run({u"-o"_s, u"entiers"_s, u"demi.dat"_s, u"copie.dat"_s});
        QCOMPARE(done.status, 1);
        // Only the first input is reported as converted. The second is refused before it writes.
        QCOMPARE(done.out, u"demi.dat → entiers/Varnel entier 12 x 180.dat : 31 points\n"_s);
        // The refusal names the output, the input that wrote it first, and the input refused.
        QCOMPARE(done.err,
                 u"copie.dat : Sauvegarde impossible : Le fichier « entiers/Varnel entier 12 x "
                 "180.dat » n'a pas été enregistré : il vient d'être écrit pour « demi.dat », "
                 "converti plus tôt, et « copie.dat » l'aurait remplacé.\n"_s);
        // The file written for demi.dat is still the expected whole contour.
        QCOMPARE(contents(path(u"entiers/"_s + kSample)), fixture("entier_exemple.dat"));
    }

    // An output that would replace an input of the same run, before or after it is read.
    void inputsAreNeverWrittenOver()
    {
        // An input named exactly like demi.dat's output. As the expected lines show, the second
        // dimension doubles in the output name, so "1 x 2" gives "Varnel entier 1 x 4.dat".
        writeFile(path(kSample),
                  "Varnel : 1 x 2 - petit\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n");
        // Saved to check afterwards that the input was not replaced.
        const QByteArray earlier = contents(path(kSample));
        // demi.dat comes first, so its output would replace an input that has not yet been read.
        // The run must know all the inputs before the first save.
        const Run done = run({u"-c"_s, u"demi.dat"_s, kSample});
        QCOMPARE(done.status, 1);
        QCOMPARE(done.err, u"demi.dat : Sauvegarde impossible : Le fichier « ./Varnel entier 12 "
                           "x 180.dat » n'a pas été enregistré : c'est « Varnel entier 12 x "
                           "180.dat », un des fichiers à convertir, que « demi.dat » aurait "
                           "remplacé.\n"_s);
        // The input that was protected still converts on its own.
        QCOMPARE(done.out,
                 u"Varnel entier 12 x 180.dat → ./Varnel entier 1 x 4.dat : 4 points\n"_s);
        QCOMPARE(contents(path(kSample)), earlier);
    }

    // Past the file-size limit of the shell (ulimit -f), with the signal as shells leave it: the
    // file that does not fit is refused with its reason and its earlier contents kept, and the
    // run goes on with the next file.
    void fileSizeLimitRefusesOneFile()
    {
#ifndef Q_OS_UNIX
        // The test needs setrlimit and SIGXFSZ, which are POSIX.
        QSKIP("file-size limits (setrlimit, SIGXFSZ) are POSIX");
#else
        QByteArray big = "Varnel : 5 x 6 - grand\r\n";
        // 901 points, from i = 900 down to 0: x goes from 1 to 0 and y = -0.2·x·(1 − x), with the
        // last point at the origin. At five decimals per value, the whole contour runs well past
        // the 4096-byte limit set below.
        for (int i = 900; i >= 0; --i)
            big += QByteArray::number(i / 900.0, 'f', 5) + ' ' +
                   QByteArray::number(-0.2 * (i / 900.0) * (1 - i / 900.0), 'f', 5) + "\r\n";
        writeFile(path(u"grand.dat"_s), big);
        // Earlier contents at the output's name. The failed save must leave them as they are.
        writeFile(path(u"entiers/Varnel entier 5 x 12.dat"_s), "earlier");
        // The order demi.dat, grand.dat, petit.dat checks that the run goes on after the failing
        // file.
        const Run done = run({u"-o"_s, u"entiers"_s, u"demi.dat"_s, u"grand.dat"_s, u"petit.dat"_s},
                             u"C"_s, QString(), [] {
                                 // The default action of SIGXFSZ ends the process when a write
                                 // passes the limit. The expected line for petit.dat shows the
                                 // program going on past it.
                                 std::signal(SIGXFSZ, SIG_DFL);
                                 // The soft and hard limits are both 4096 bytes, applied only in
                                 // the child. demi.dat's and petit.dat's outputs fit under them.
                                 const rlimit small{4096, 4096};
                                 ::setrlimit(RLIMIT_FSIZE, &small);
                             });
        QCOMPARE(done.status, 1);
        QCOMPARE(done.out, u"demi.dat → entiers/Varnel entier 12 x 180.dat : 31 points\n"
                           "petit.dat → entiers/Varnel entier 1 x 4.dat : 4 points\n"_s);
        QCOMPARE(done.err, u"grand.dat : Sauvegarde impossible : Le fichier « entiers/Varnel "
                           "entier 5 x 12.dat » n'a pas été enregistré : le fichier dépasse la "
                           "taille permise.\n"_s);
        // The file that could not be written still holds "earlier".
        QCOMPARE(contents(path(u"entiers/Varnel entier 5 x 12.dat"_s)), QByteArray("earlier"));
        QCOMPARE(contents(path(u"entiers/"_s + kSample)), fixture("entier_exemple.dat"));
        // Hidden entries are listed too, so a leftover temporary file from the failed save would
        // make this comparison fail.
        QCOMPARE(
            QDir(path(u"entiers"_s)).entryList(QDir::Files | QDir::Hidden),
            (QStringList{u"Varnel entier 1 x 4.dat"_s, kSample, u"Varnel entier 5 x 12.dat"_s}));
#endif
    }

    // What Windows' shells leave to the program: « * » and « ? » in a name's last part, matched
    // in its folder without regard to case, sorted by name; « [ » and « ] » as they are.
    void wildcards_data()
    {
        // expanded is the list expandWildcards returns. unmatched holds the patterns that found no
        // file.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QStringList>("unmatched");
        // Matching ignores case, and so does the sort: "[" sorts before "a", and B.DAT sorts as
        // "b". c.txt is not a .dat, dossier.dat is a folder, and .cache.dat is not expected
        // either.
        QTest::newRow("every .dat, any case, sorted by name")
            << QStringList{u"motifs/*.dat"_s}
            << QStringList{u"motifs/[x].dat"_s, u"motifs/a.dat"_s, u"motifs/B.DAT"_s}
            << QStringList{};
        // "?" stands for exactly one character, so "[x].dat", whose name has three characters
        // before the dot, is left out.
        QTest::newRow("one character")
            << QStringList{u"motifs/?.DAT"_s} << QStringList{u"motifs/a.dat"_s, u"motifs/B.DAT"_s}
            << QStringList{};
        QTest::newRow("every file") << QStringList{u"motifs/*.*"_s}
                                    << QStringList{u"motifs/[x].dat"_s, u"motifs/a.dat"_s,
                                                   u"motifs/B.DAT"_s, u"motifs/c.txt"_s}
                                    << QStringList{};
        // The pattern that matched nothing is dropped from the list and reported in unmatched. The
        // names around it keep their order.
        QTest::newRow("a pattern that matches nothing, between two names")
            << QStringList{u"demi.dat"_s, u"motifs/vide*.dat"_s, u"petit.dat"_s}
            << QStringList{u"demi.dat"_s, u"petit.dat"_s} << QStringList{u"motifs/vide*.dat"_s};
        // A name with no "*" or "?" is kept as given, even if, like "[ab].dat", no file has that
        // name. It is not reported as unmatched.
        QTest::newRow("brackets are a name")
            << QStringList{u"motifs/[x].dat"_s, u"motifs/[ab].dat"_s}
            << QStringList{u"motifs/[x].dat"_s, u"motifs/[ab].dat"_s} << QStringList{};
        // A pattern with no folder part is matched in the current folder.
        QTest::newRow("in the current folder")
            << QStringList{u"d*i.dat"_s} << QStringList{u"demi.dat"_s} << QStringList{};
    }

    void wildcards()
    {
#ifndef Q_OS_WIN
        // Only run on Windows.
        QSKIP("Linux's shells expand wildcards; Windows' leave them to the program");
#else
        QFETCH(QStringList, names);
        QFETCH(QStringList, expanded);
        QFETCH(QStringList, unmatched);
        // A folder whose name matches "*.dat", to check that only files are returned.
        QVERIFY(QDir(dir_.path()).mkpath(u"motifs/dossier.dat"_s)); // a folder is no file
        for (const char* name : {"a.dat", "B.DAT", "c.txt", "[x].dat", ".cache.dat"})
            writeFile(path(u"motifs/"_s + QLatin1StringView(name)), "Varnel : 1 x 2\r\n");
        const QString here = QDir::currentPath();
        // expandWildcards resolves relative patterns against the current folder. That folder is
        // restored before any comparison, so a failing QCOMPARE cannot leave it changed for later
        // tests.
        QDir::setCurrent(dir_.path());
        QStringList notMatched;
        const QStringList got = expandWildcards(names, notMatched);
        QDir::setCurrent(here);
        QCOMPARE(got, expanded);
        QCOMPARE(notMatched, unmatched);
#endif
    }

    // The input that the output would replace, named otherwise than the output: by a second
    // name (hard link), and on Windows in another case or by its short name. Still one file:
    // refused before anything is written.
    void inputsNamedOtherwiseAreNeverWrittenOver_data()
    {
        // "link" runs everywhere. "case" and "short" run only on Windows.
        QTest::addColumn<QString>("form");
        QTest::newRow("a second name") << u"link"_s;
        QTest::newRow("another case") << u"case"_s;
        QTest::newRow("short name") << u"short"_s;
    }

    void inputsNamedOtherwiseAreNeverWrittenOver()
    {
        QFETCH(QString, form);
        writeFile(path(kSample), kSmall);
        QString given;
        if (form == u"link") {
#ifdef Q_OS_WIN
            // Creates lien.dat as a second name for the same file. The last argument is left null.
            QVERIFY(CreateHardLinkW(reinterpret_cast<const wchar_t*>(path(u"lien.dat"_s).utf16()),
                                    reinterpret_cast<const wchar_t*>(path(kSample).utf16()),
                                    nullptr));
#else
            // Creates lien.dat as a second name for the same file. 0 means success.
            QCOMPARE(::link(QFile::encodeName(path(kSample)).constData(),
                            QFile::encodeName(path(u"lien.dat"_s)).constData()),
                     0);
#endif
            given = u"lien.dat"_s;
        } else {
#ifndef Q_OS_WIN
            QSKIP("names in another case, and short names, are the same file on Windows only");
#else
            if (form == u"case") {
                // The upper-case form names the same file only on a volume that ignores case.
                given = kSample.toUpper();
            } else {
                wchar_t shortName[MAX_PATH];
                // On success the call returns the length without the terminating null. It returns
                // 0 on failure, or the needed size when the buffer is too small, which the next
                // check rejects.
                const DWORD size =
                    GetShortPathNameW(reinterpret_cast<const wchar_t*>(
                                          QDir::toNativeSeparators(path(kSample)).utf16()),
                                      shortName, MAX_PATH);
                QVERIFY(size > 0 && size < MAX_PATH);
                // Only the file name is kept, because run() starts the program in the temporary
                // folder.
                given = QFileInfo(QString::fromWCharArray(shortName, int(size))).fileName();
                // A short name equal to the long one, ignoring case, means the volume gives no 8.3
                // names, and the case would test nothing.
                if (given.compare(kSample, Qt::CaseInsensitive) == 0)
                    QSKIP("this volume gives no short names");
            }
#endif
        }
        // demi.dat's output would replace the file named by given, even though the two names
        // differ.
        const Run done = run({u"-c"_s, u"demi.dat"_s, given});
        QCOMPARE(done.status, 1);
        // The refusal quotes the input as it was given, not under the output's name.
        QCOMPARE(done.err,
                 QStringLiteral("demi.dat : Sauvegarde impossible : Le fichier « ./Varnel "
                                "entier 12 x 180.dat » n'a pas été enregistré : c'est « "
                                "%1 », un des fichiers à convertir, que « demi.dat » "
                                "aurait remplacé.\n")
                     .arg(given));
        QCOMPARE(done.out, given + u" → ./Varnel entier 1 x 4.dat : 4 points\n"_s);
        // The input still holds kSmall.
        QCOMPARE(contents(path(kSample)), kSmall);
    }

    // A platform that needs a display, and none: the window would abort, the conversion runs.
    void needsNoDisplay()
    {
        // "xcb" needs a display, and run() removed DISPLAY. The conversion must finish without
        // opening the platform.
        const Run done = run({u"-c"_s, u"demi.dat"_s}, u"C"_s, u"xcb"_s);
        QCOMPARE(done.status, 0);
        QCOMPARE(contents(path(kSample)), fixture("entier_exemple.dat"));
    }

    // The user's decimal separator reads the dimensions; the file still uses points. Whatever
    // the characters the locale names (none in C and POSIX, Latin-1, a locale this system lacks),
    // nothing but the program's own lines reaches the standard error.
    void regionalSettings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("status");
        // The decimal comma of fr_FR reads "7,5 x 30,25", so both files are converted and the
        // status is 0.
        QTest::newRow("French") << u"fr_FR.UTF-8"_s << 0;
        QTest::newRow("French, Latin-1 characters") << u"fr_FR.ISO-8859-1"_s << 0;
        QTest::newRow("French, no characters named") << u"fr_FR"_s << 0;
        // C and POSIX have no decimal comma, so virgule.dat's title is refused and the status is
        // 1.
        QTest::newRow("C") << u"C"_s << 1;
        QTest::newRow("POSIX") << u"POSIX"_s << 1;
    }

    void regionalSettings()
    {
        QFETCH(QString, locale);
        QFETCH(int, status);
#ifdef Q_OS_WIN
        // Only the C row runs on Windows.
        if (locale != u"C")
            QSKIP("Windows takes the regional settings from the user's profile, not from LC_ALL");
#endif
        // virgule.dat is first, so a refusal of it cannot stop demi.dat.
        const Run done = run({u"-c"_s, u"virgule.dat"_s, u"demi.dat"_s}, locale);
        QCOMPARE(done.status, status);
        // demi.dat's output is checked in every locale: the locale must not change how points are
        // read or written.
        QCOMPARE(contents(path(kSample)), fixture("entier_exemple.dat"));
        // A refused title gives exactly one line, for virgule.dat, and no other text from the
        // system or Qt on standard error.
        if (status != 0) {
            QVERIFY2(done.err.startsWith(u"virgule.dat : Alerte ! : "_s), qPrintable(done.err));
            QCOMPARE(done.err.count(u'\n'), 1);
            return;
        }
        QCOMPARE(done.err, QString());
        // "7,5 x 30,25" is read as 7.5 and 30.25, and the output name uses points with the second
        // dimension doubled: 60.5.
        QCOMPARE(done.out, u"virgule.dat → ./Varnel entier 7.5 x 60.5.dat : 4 points\n"
                           "demi.dat → ./Varnel entier 12 x 180.dat : 31 points\n"_s);
        // The output starts with the whole title, then the first point written with points and
        // five decimals, whatever the locale.
        QVERIFY(contents(path(u"Varnel entier 7.5 x 60.5.dat"_s))
                    .startsWith(wholeTitle(u"7.5 x 60.5"_s).toUtf8() + "\r\n0.00000 0.00000\r\n"));
    }
};

// No QApplication is created in the test process. The window and the conversions run in the
// programs started by run().
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
