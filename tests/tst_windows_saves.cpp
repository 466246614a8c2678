// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "WindowTestSupport.h"

#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/FileWrite_p.h"
#include "contour/SystemError.h"
#include "window/DrawingSurface.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#endif

#include <initializer_list>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

using namespace testing;

namespace {

const QByteArray kEarlier = "earlier";

// A reason shown to the user is French: no English word of the system's messages, no doubled
// full stop.
void checkFrench(const QString& text)
{
    static const QRegularExpression english(
        uR"(\b(the|is|are|was|denied|access|cannot|could|not|error|system|process|being|used|another|because|full|found|invalid|syntax|incorrect|directory|device|ready|operation|completed|successfully|specified|unknown|file|path|name|disk)\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto found = english.match(text);
    QVERIFY2(!found.hasMatch(),
             qPrintable(u"mot anglais « "_s + found.captured() + u" » : "_s + text));
    QVERIFY2(!text.contains(u".."), qPrintable(u"point doublé : "_s + text));
}

} // namespace

// Saves on Windows keep a file what it was and say why they fail in French; names Windows
// forbids are refused before anything is written. Most of it runs only on Windows (under Wine
// in the Windows suite); the rule on names is checked everywhere.
class TestWindowsSaves : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // What the folder holds, so that a refused save is seen to leave nothing behind.
    QStringList listing() const
    {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

#ifdef Q_OS_WIN
    // Another program holding the file: started, and open once this returns true.
    bool hold(QProcess& holder, const QString& file, const QString& sharing, int milliseconds)
    {
        holder.start(QStringLiteral(HOLD_FILE_PROGRAM),
                     {QDir::toNativeSeparators(file), sharing, QString::number(milliseconds)});
        if (!holder.waitForStarted(10000))
            return false;
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("tenu") && waited.elapsed() < 10000 &&
               holder.state() == QProcess::Running) {
            holder.waitForReadyRead(200);
            said += holder.readAllStandardOutput();
        }
        return said.contains("tenu");
    }
#endif

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
    }

    void init()
    {
        const QStringList left = listing();
        for (const QString& name : left) {
#ifdef Q_OS_WIN
            SetFileAttributesW(contour::win32Path(path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
            QFile::remove(path(name));
        }
    }

    // The names Windows forbids, with the reason given; the names it takes.
    void windowsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: accepted
        const QString reserved = u"« %1 » est un nom que Windows réserve à un périphérique."_s;
        const QString ending =
            u"un nom de fichier ne peut pas finir par un point ou une espace sous Windows."_s;
        for (const char* name : {"CON", "con.dat", "PRN.dat", "Aux", "NUL.txt", "COM1", "com9.dat",
                                 "LPT1", "lpt3.dat", "CONIN$", "nul .dat"}) {
            const QString n = QString::fromLatin1(name);
            QTest::newRow(name) << n << reserved.arg(n.section(u'.', 0, 0).trimmed().toUpper());
        }
        QTest::newRow("COM¹") << u"COM¹.dat"_s << reserved.arg(u"COM¹"_s);
        for (const char* name : {"a<b.dat", "a>b.dat", "a:b.dat", "a\"b.dat", "a/b.dat", "a\\b.dat",
                                 "a|b.dat", "a?b.dat", "a*b.dat", "a\tb.dat"})
            QTest::newRow(name) << QString::fromLatin1(name) << kWindowsForbiddenCharacters;
        QTest::newRow("trailing dot") << u"nom."_s << ending;
        QTest::newRow("trailing space") << u"nom.dat "_s << ending;
        for (const char* name : {"Varnel entier 12 x 180.dat", "console.dat", "COM10.dat",
                                 "connu.dat", "nul-part.dat", ".cache.dat", "LPT.dat"})
            QTest::newRow(name) << QString::fromLatin1(name) << QString();
    }

    void windowsNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const auto problem = contour::windowsNameProblem(name);
        QCOMPARE(problem.value_or(QString()), reason);
        if (reason.isEmpty())
            return;
        checkFrench(reason);
        // Refused before anything is written, on every system: the file would travel to Windows.
        contour::WorkingState state = fourPoints();
        const QStringList before = listing();
        const contour::Message message =
            contour::saveWholeContour(state, dir_.path(), name, QLocale::c());
        QCOMPARE(message.title, u"Sauvegarde impossible"_s);
        // The name is joined to the folder as it was typed.
        QCOMPARE(message.text, QStringLiteral("Le fichier « %1%2%3 » n'a pas été enregistré : %4")
                                   .arg(native(dir_.path()), QDir::separator(), name, reason));
        QCOMPARE(listing(), before);
    }

    // Another program holds the file open: the save waits for it about two seconds.
    void heldByAnotherProgram_data()
    {
        QTest::addColumn<QString>("sharing");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no sharing, let go after 0.5 s") << u"none"_s << 500 << true;
        QTest::newRow("read sharing, let go after 0.5 s") << u"read"_s << 500 << true;
        QTest::newRow("no sharing, held 10 s") << u"none"_s << 10000 << false;
    }

    void heldByAnotherProgram()
    {
#ifndef Q_OS_WIN
        QSKIP("sharing modes and locks are Windows'; Linux does not lock a file open elsewhere");
#else
        QFETCH(QString, sharing);
        QFETCH(int, milliseconds);
        QFETCH(bool, saved);
        const QString target = path(u"cible.dat"_s);
        writeFile(target, kEarlier);
        QProcess holder;
        QVERIFY(hold(holder, target, sharing, milliseconds));
        contour::WorkingState state = fourPoints();
        int waits = 0;
        QElapsedTimer took;
        took.start();
        const contour::Message message = contour::saveWholeContour(
            state, dir_.path(), u"cible.dat"_s, QLocale::c(), [&waits] { ++waits; });
        const qint64 elapsed = took.elapsed();
        holder.kill(); // the file can be read again
        holder.waitForFinished();
        if (saved) {
            QCOMPARE(message.style, contour::MessageStyle::Plain);
            QCOMPARE(contents(target), kFourPointsFile);
            QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        } else {
            QCOMPARE(message.text,
                     QStringLiteral("Le fichier « %1 » n'a pas été enregistré : le fichier est "
                                    "ouvert dans un autre programme ; fermez-le puis "
                                    "recommencez.")
                         .arg(native(target)));
            checkFrench(message.text);
            QVERIFY2(elapsed >= 1900 && elapsed < 6000, qPrintable(QString::number(elapsed)));
            QCOMPARE(contents(target), kEarlier);
        }
        QVERIFY(waits > 0);                               // the window could show it was busy
        QCOMPARE(listing(), QStringList{u"cible.dat"_s}); // nothing left beside it
#endif
    }

    // A save that nothing holds never waits: the retry costs it nothing.
    void aFreeFileIsSavedAtOnce()
    {
        writeFile(path(u"libre.dat"_s), kEarlier);
        contour::WorkingState state = fourPoints();
        int waits = 0;
        const contour::Message message = contour::saveWholeContour(
            state, dir_.path(), u"libre.dat"_s, QLocale::c(), [&waits] { ++waits; });
        QCOMPARE(message.style, contour::MessageStyle::Plain);
        QCOMPARE(waits, 0);
        QCOMPARE(contents(path(u"libre.dat"_s)), kFourPointsFile);
        QCOMPARE(listing(), QStringList{u"libre.dat"_s});
    }

    // The window shows it is busy and keeps repainting while it waits, and takes no input.
    void theWindowWaitsVisibly()
    {
#ifndef Q_OS_WIN
        QSKIP("only Windows makes a save wait for another program");
#else
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
        Recorder messages;
        auto w = showWindow(dir_.path(), messages);
        QVERIFY(w);
        QVERIFY(clickEntry(ui(*w).File_In, u"demi.dat"_s));
        QVERIFY(press(ui(*w).Bt_Charge));
        QVERIFY(press(ui(*w).Bt_Process));
        const QString target = path(ui(*w).Txt_File_Out->text());
        writeFile(target, kEarlier);
        QProcess holder;
        QVERIFY(hold(holder, target, u"none"_s, 600));

        QList<Qt::CursorShape> cursors;
        int paints = 0;
        struct PaintCounter : QObject
        {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        ui(*w).Trace_Out->installEventFilter(&counter);
        QTimer tick;
        bool intrudedDrop = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            cursors << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                       : Qt::ArrowCursor);
            ui(*w).Trace_Out->update();
        });
        // Meanwhile a screen reader presses « Sauver », a file is dropped on the window, and a
        // file handed to the program arrives: nothing starts inside the save.
        bool intruded = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (intruded || !QApplication::overrideCursor())
                return;
            intruded = true;
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(ui(*w).Bt_Sauve);
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QMimeData dragged;
            dragged.setUrls({QUrl::fromLocalFile(path(u"demi.dat"_s))});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(w.get(), &enter);
            intrudedDrop = enter.isAccepted();
            QMetaObject::invokeMethod(
                w.get(), [&] { w->openFile(path(u"demi.dat"_s)); }, Qt::QueuedConnection);
        });
        // The window's own patience: the save goes on while the window waits.
        VolumeWorkers::setPatience(VolumeWorkers::kPatience);
        const auto patient =
            qScopeGuard([] { VolumeWorkers::setPatience(VolumeWorkers::kDeadline); });
        tick.start(20);
        QVERIFY(press(ui(*w).Bt_Sauve));
        QVERIFY(settle(*w));
        tick.stop();
        QVERIFY2(cursors.contains(Qt::WaitCursor), "no busy cursor while waiting");
        QVERIFY2(paints > 3, qPrintable(QString::number(paints)));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(intruded);
        QVERIFY(!intrudedDrop);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, u"Sauvegarde de  31 points effectuée"_s);
        QCOMPARE(contents(target), fixture("entier_exemple.dat"));
        QVERIFY(w->isEnabled());
        QCOMPARE(QApplication::focusWidget(), ui(*w).Bt_Sauve);
        // The file handed over meanwhile is loaded once the save is told: the output side
        // closes, as a load does.
        QTRY_VERIFY(!ui(*w).Bt_Sauve->isEnabled());
        QCOMPARE(messages.shown.size(), 1);
        holder.kill();
        holder.waitForFinished();
#endif
    }

    // ReplaceFileW moved the earlier file to its backup name, could not put the new one in its
    // place, and the earlier one cannot come back either: nothing more is tried, nothing is
    // removed, and the message says where both are. When it can come back, the save is tried
    // again as for a held file, and the earlier file stays whole.
    void halfFailedReplacement_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("the earlier file cannot come back") << false;
        QTest::newRow("the earlier file comes back") << true;
    }

    void halfFailedReplacement()
    {
#ifndef Q_OS_WIN
        QSKIP("ReplaceFileW is Windows'");
#else
        QFETCH(bool, comesBack);
        const QString target = path(u"cible.dat"_s);
        writeFile(target, kEarlier);
        auto& calls = contour::detail::windowsReplaceCalls();
        const contour::detail::WindowsReplaceCalls real = calls;
        int replaces = 0;
        calls.replaceFile = [&](const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
            ++replaces;
            MoveFileExW(replaced, backup, 0);
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
            return 0;
        };
        calls.moveFile = [&](const wchar_t* from, const wchar_t* to, unsigned long flags) {
            if (!comesBack && QString::fromWCharArray(from).endsWith(u".bak")) {
                SetLastError(ERROR_ACCESS_DENIED);
                return 0;
            }
            return real.moveFile(from, to, flags);
        };
        contour::WorkingState state = fourPoints();
        const contour::Message message =
            contour::saveWholeContour(state, dir_.path(), u"cible.dat"_s, QLocale::c());
        calls = real;

        QCOMPARE(message.title, u"Sauvegarde impossible"_s);
        checkFrench(message.text);
        if (comesBack) {
            QVERIFY2(replaces > 1, "tried again");
            QCOMPARE(contents(target), kEarlier);
            QCOMPARE(listing(), QStringList{u"cible.dat"_s});
            return;
        }
        QCOMPARE(replaces, 1);
        const QStringList left = listing();
        QCOMPARE(left.size(), 2);
        // Named for this process, with a random part.
        const QString own = QStringLiteral(".varnel-%1-").arg(GetCurrentProcessId());
        const QStringList backups = left.filter(QRegularExpression(
            u"^"_s + QRegularExpression::escape(own) + u"[0-9a-f]{16}\\.bak$"_s));
        QVERIFY2(backups.size() == 1, qPrintable(left.join(u", ")));
        const QString backup = backups.first();
        const QString temporary = left.at(left.at(0) == backup ? 1 : 0);
        QVERIFY2(temporary.startsWith(own) && temporary.endsWith(u".tmp"), qPrintable(temporary));
        QCOMPARE(contents(path(backup)), kEarlier);
        QCOMPARE(contents(path(temporary)), kFourPointsFile);
        QCOMPARE(message.text,
                 QStringLiteral("Le fichier « %1 » n'a pas été enregistré : Windows n'a pu ni le "
                                "remplacer ni remettre l'ancien à sa place (accès refusé) : le "
                                "contenu précédent est dans « %2 » et le nouveau dans « %3 » ; "
                                "renommez l'un des deux « cible.dat ».")
                     .arg(native(target), native(path(backup)), native(path(temporary))));
        // A later save does not take the earlier contents away.
        const contour::Message again =
            contour::saveWholeContour(state, dir_.path(), u"cible.dat"_s, QLocale::c());
        QCOMPARE(again.style, contour::MessageStyle::Plain);
        QCOMPARE(contents(path(backup)), kEarlier);
#endif
    }

    // A name typed with « .lnk » is the name of a file: a shortcut of that name is written
    // over like any file, and what it points to is left alone.
    void aShortcutNameIsAFile()
    {
#ifndef Q_OS_WIN
        QSKIP("shortcuts (.lnk) are Windows'");
#else
        const QString pointed = path(u"vise.dat"_s);
        writeFile(pointed, kEarlier);
        QVERIFY(QFile::link(pointed, path(u"raccourci.lnk"_s))); // a shell shortcut on Windows
        contour::WorkingState state = fourPoints();
        const contour::Message message =
            contour::saveWholeContour(state, dir_.path(), u"raccourci.lnk"_s, QLocale::c());
        QCOMPARE(message.style, contour::MessageStyle::Plain);
        QCOMPARE(contents(path(u"raccourci.lnk"_s)), kFourPointsFile);
        QCOMPARE(contents(pointed), kEarlier);
        QCOMPARE(listing(), (QStringList{u"raccourci.lnk"_s, u"vise.dat"_s}));
#endif
    }

    // A file handed to the program, or dropped, under another case or its short name: Windows
    // takes it for the same file, and so does the window.
    void namesWindowsTakesForTheSameFile_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("another case") << u"case"_s;
        QTest::newRow("short name") << u"short"_s;
    }

    void namesWindowsTakesForTheSameFile()
    {
#ifndef Q_OS_WIN
        QSKIP("names without regard to case, and short names, are Windows'");
#else
        QFETCH(QString, form);
        const QString file = path(u"demi varnel exemple.dat"_s);
        writeFile(file, fixture("demi_exemple.dat"));
        QString given = file;
        if (form == u"case") {
            given = dir_.path() + u"/DEMI VARNEL EXEMPLE.DAT"_s;
        } else {
            wchar_t shortName[MAX_PATH];
            const DWORD size =
                GetShortPathNameW(contour::win32Path(file).c_str(), shortName, MAX_PATH);
            QVERIFY(size > 0 && size < MAX_PATH);
            given = QString::fromWCharArray(shortName, int(size));
            if (QFileInfo(given).fileName().compare(QFileInfo(file).fileName(),
                                                    Qt::CaseInsensitive) == 0)
                QSKIP("this volume gives no short names");
        }
        Recorder messages;
        auto w = showWindow(dir_.path(), messages);
        QVERIFY(w);
        w->openFile(given);
        QCOMPARE(messages.shown, QList<contour::Message>{});
        QCOMPARE(ui(*w).File_In->selectedName(), u"demi varnel exemple.dat"_s);
        QCOMPARE(w->state().Nb_In, qint16(20));
#endif
    }

    // What the earlier file was stays: hidden, archive and not-indexed attributes, its creation
    // time and its security descriptor. A read-only file is refused and left as it was.
    void attributesAndSecurityAreKept()
    {
#ifndef Q_OS_WIN
        QSKIP("attributes and security descriptors are Windows'; Linux keeps modes and owners");
#else
        const QString target = path(u"attributs.dat"_s);
        writeFile(target, kEarlier);
        const std::wstring name = contour::win32Path(target);
        const DWORD attributes =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        QVERIFY(SetFileAttributesW(name.c_str(), attributes));
        // What this system keeps of them (Wine keeps no "not indexed" attribute).
        const DWORD kept = GetFileAttributesW(name.c_str()) & attributes;

        // A creation time long past, and a protected access list that grants everyone
        // everything: neither is what a new file in this folder would get.
        FILETIME created{};
        SYSTEMTIME longAgo{2001, 2, 0, 3, 4, 5, 6, 0};
        SystemTimeToFileTime(&longAgo, &created);
        const HANDLE handle = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(handle != INVALID_HANDLE_VALUE);
        const bool timeSet = SetFileTime(handle, &created, nullptr, nullptr);
        CloseHandle(handle);
        const auto creationTime = [&name] {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data);
            return (quint64(data.ftCreationTime.dwHighDateTime) << 32) |
                   data.ftCreationTime.dwLowDateTime;
        };
        const quint64 createdBefore = creationTime();
        const auto dacl = [&name] {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr,
                                      &descriptor) != ERROR_SUCCESS)
                return QString();
            LPWSTR text = nullptr;
            QString sddl;
            if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                    descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
                sddl = QString::fromWCharArray(text);
                LocalFree(text);
            }
            LocalFree(descriptor);
            return sddl;
        };
        PSECURITY_DESCRIPTOR wanted = nullptr;
        QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        GetSecurityDescriptorDacl(wanted, &present, &acl, &defaulted);
        const DWORD setAcl =
            SetNamedSecurityInfoW(const_cast<wchar_t*>(name.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr);
        LocalFree(wanted);
        const QString daclBefore = dacl();

        contour::WorkingState state = fourPoints();
        const contour::Message message =
            contour::saveWholeContour(state, dir_.path(), u"attributs.dat"_s, QLocale::c());
        QCOMPARE(message.style, contour::MessageStyle::Plain);
        QCOMPARE(contents(target), kFourPointsFile);
        QVERIFY(kept & FILE_ATTRIBUTE_HIDDEN);
        QCOMPARE(GetFileAttributesW(name.c_str()) & (attributes | FILE_ATTRIBUTE_READONLY), kept);
        QCOMPARE(listing(), QStringList{u"attributs.dat"_s});

        // Read-only: refused, and left as it was.
        const QString locked = path(u"lecture-seule.dat"_s);
        writeFile(locked, kEarlier);
        const std::wstring lockedName = contour::win32Path(locked);
        QVERIFY(SetFileAttributesW(lockedName.c_str(), FILE_ATTRIBUTE_READONLY));
        const contour::Message refused =
            contour::saveWholeContour(state, dir_.path(), u"lecture-seule.dat"_s, QLocale::c());
        QCOMPARE(refused.text, QStringLiteral("Le fichier « %1 » n'a pas été enregistré : le "
                                              "fichier existant ne peut pas être remplacé : "
                                              "accès refusé.")
                                   .arg(native(locked)));
        QCOMPARE(contents(locked), kEarlier);
        QVERIFY(GetFileAttributesW(lockedName.c_str()) & FILE_ATTRIBUTE_READONLY);
        QCOMPARE(listing(), (QStringList{u"attributs.dat"_s, u"lecture-seule.dat"_s}));

        // What the system here cannot keep for any file is not held against the save.
        QStringList unchecked;
        if (kept != attributes)
            unchecked << u"the not-indexed attribute, which this system does not keep"_s;
        const quint64 longAgoTime = (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        if (timeSet && createdBefore == longAgoTime)
            QCOMPARE(creationTime(), createdBefore);
        else
            unchecked
                << u"creation times, which cannot be set here (Wine on a Linux file system)"_s;
        if (setAcl == ERROR_SUCCESS && daclBefore == u"D:P(A;;FA;;;WD)")
            QCOMPARE(dacl(), daclBefore);
        else
            unchecked << QStringLiteral("this system keeps no security descriptor of its own for "
                                        "a file (set: %1, read back: %2)")
                             .arg(setAcl)
                             .arg(daclBefore);
        if (!unchecked.isEmpty())
            QSKIP(qPrintable(u"attributes kept; not checked: "_s + unchecked.join(u"; ")));
#endif
    }

    // A folder whose full path is longer than 260 characters: the half contour loads from it and
    // the whole contour is saved into it.
    void pathsLongerThan260Characters()
    {
        QString folder = dir_.path();
        while (folder.size() < 300)
            folder += u"/dossier-au-nom-assez-long-pour-allonger-le-chemin"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString half = folder + u"/demi.dat"_s;
        writeFile(half, fixture("demi_exemple.dat"));
        QVERIFY(half.size() > 300);

        contour::WorkingState state;
        const contour::HalfContourRead read = contour::readHalfContour(half);
        QVERIFY2(read.accepted(), read.refusal ? qPrintable(read.refusal->text) : "");
        QCOMPARE(int(read.x.size()), 20);

        contour::WorkingState whole = fourPoints();
        const contour::Message message =
            contour::saveWholeContour(whole, folder, u"entier.dat"_s, QLocale::c());
        QVERIFY2(message.style == contour::MessageStyle::Plain, qPrintable(message.text));
        QCOMPARE(contents(folder + u"/entier.dat"_s), kFourPointsFile);
        // Saved again over itself, as a user saves twice.
        QCOMPARE(contour::saveWholeContour(whole, folder, u"entier.dat"_s, QLocale::c()).style,
                 contour::MessageStyle::Plain);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"demi.dat"_s, u"entier.dat"_s}));
        QDir(dir_.filePath(u"dossier-au-nom-assez-long-pour-allonger-le-chemin"_s))
            .removeRecursively();
    }

    // Every reason the system can give is told in French, the unusual ones by their number; none
    // is the system's own text.
    void reasonsAreFrench()
    {
        QStringList reasons;
        for (int error = 1; error < 200; ++error)
            reasons << contour::systemReason(error);
#ifdef Q_OS_WIN
        for (DWORD error = 1; error < 16000; ++error) {
            const QString reason = contour::windowsReason(error);
            reasons << reason;
            wchar_t system[512] = {};
            if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               error, 0, system, 512, nullptr)) {
                const QString said = QString::fromWCharArray(system).trimmed();
                QVERIFY2(said.isEmpty() || (!said.startsWith(reason) && !reason.startsWith(said)),
                         qPrintable(reason));
            }
        }
        QCOMPARE(contour::windowsReason(ERROR_SHARING_VIOLATION),
                 u"le fichier est ouvert dans un autre programme ; fermez-le puis recommencez"_s);
        QCOMPARE(contour::windowsReason(ERROR_ACCESS_DENIED), u"accès refusé"_s);
        QCOMPARE(contour::windowsReason(ERROR_DISK_FULL), u"le disque est plein"_s);
        QCOMPARE(contour::windowsReason(ERROR_BAD_NETPATH),
                 u"le chemin réseau n'est pas ou plus accessible"_s);
        QCOMPARE(contour::windowsReason(ERROR_FILENAME_EXCED_RANGE), u"le chemin est trop long"_s);
        QCOMPARE(contour::windowsReason(12345), u"erreur Windows n° 12345"_s);
#endif
        QCOMPARE(contour::systemReason(12345), u"erreur système n° 12345"_s);
        reasons.removeDuplicates();
        for (const QString& reason : reasons) {
            checkFrench(reason);
            QVERIFY2(!reason.endsWith(u'.'), qPrintable(reason));
        }
    }
};

QTEST_MAIN(TestWindowsSaves)
#include "tst_windows_saves.moc"
