// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "app/CommandLine.h"

#include "contour/Batch.h"
#include "contour/Legal.h"
#include "contour/WorkingState.h"
#include "window/Drives.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

const char16_t kProgram[] = u"varnel-entier";

const char16_t kUsage[] =
    u"Usage : varnel-entier [FICHIER.dat | DOSSIER]\n"
    u"        varnel-entier -c [-o DOSSIER] FICHIER.dat…\n"
    u"        varnel-entier -o DOSSIER FICHIER.dat…\n"
    u"\n"
    u"Sans option, ouvre la fenêtre : sur le dossier courant, sur le DOSSIER donné, ou sur le\n"
    u"dossier du FICHIER donné, qu'elle choisit et charge comme un double-clic le ferait.\n"
    u"\n"
    u"Avec -c ou -o, convertit chaque demi-varnel donné en varnel entier, sans ouvrir de fenêtre\n"
    u"et avec les mêmes règles que la fenêtre : le fichier est lu et vérifié, le varnel entier\n"
    u"construit, puis écrit sous le nom proposé (« Varnel entier A x 2B.dat ») dans DOSSIER ou,\n"
    u"sans -o, dans le dossier du demi-varnel. Un fichier existant de ce nom est remplacé ; deux\n"
    u"fichiers de la même commande ne s'écrivent jamais l'un sur l'autre.\n"
    u"\n"
    u"Options :\n"
    u"  -c, --convertir  convertit sans ouvrir de fenêtre\n"
    u"  -o DOSSIER       dossier où écrire les varnels entiers (implique -c)\n"
    u"  -h, --help       affiche cette aide\n"
    u"  -V, --version    affiche la version\n"
    u"\n"
    u"Exemples : varnel-entier -o entiers demis/*.dat      (Linux)\n"
    u"           varnel-entier -o entiers demis\\*.dat     (Windows : cmd, PowerShell)\n"
    u"\n"
    u"Une ligne par fichier converti sur la sortie standard, une ligne par fichier refusé sur la\n"
    u"sortie d'erreur, avec le titre et le texte du message de la fenêtre. Code de retour : 0 si\n"
    u"tout est converti, 1 si un fichier au moins est refusé, 2 pour une erreur d'utilisation.\n";

#ifdef Q_OS_WIN
// Where a stream goes. A window program attached to its parent's console has no standard handles
// of its own: it writes to the console itself.
HANDLE handleOf(std::FILE* stream)
{
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        return handle;
    static const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    return console;
}
#endif

// On Linux, UTF-8. On Windows, a console is written with its own Unicode call, so that accents
// show whatever its code page, which stays as it was; a file or a pipe receives UTF-8 with
// Windows' line ends, which type and Notepad show.
void print(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    const HANDLE handle = handleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = text.toStdWString();
        WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    QString lines = text;
    lines.replace(u"\n"_qs, u"\r\n"_qs);
    const QByteArray bytes = lines.toUtf8();
    WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
#else
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
#endif
}

int usageError(const QString& problem)
{
    print(stderr, QStringLiteral("%1 : %2\nEssayez « %1 --help ».\n")
                      .arg(QString::fromUtf16(kProgram), problem));
    return 2;
}

// The window program has no console of its own: on Windows it writes to that of the command that
// started it, if its output goes nowhere else. The console program has one already.
void useParentConsole()
{
#ifdef Q_OS_WIN
    AttachConsole(ATTACH_PARENT_PROCESS);
#endif
}

// Whether a name matches a pattern of « * » and « ? », without regard to case.
bool matchesWildcard(QStringView pattern, QStringView name)
{
    if (pattern == u"*.*")
        pattern = u"*"; // what Windows users type for every file
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    const auto same = [](QChar a, QChar b) {
        return a.toUpper() == b.toUpper();
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

#ifdef Q_OS_WIN
// A name as CommandLineToArgvW reads it back: quoted, with the backslashes before the closing
// quote doubled.
QString quotedArgument(const QString& argument)
{
    QString quoted = u"\""_qs;
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        quoted += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, u'\\');
    return quoted + u'"';
}
#endif

// An option that takes no value given one (« --convertir=oui »), which the parser would report
// in English and without its name.
std::optional<QString> valueGivenToAFlag(const QStringList& arguments,
                                         const QList<QCommandLineOption>& flags)
{
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--")
            break;
        if (!argument.startsWith(u"--") || !argument.contains(u'='))
            continue;
        const QString name = argument.sliced(2).section(u'=', 0, 0);
        for (const QCommandLineOption& flag : flags) {
            if (flag.names().contains(name))
                return QStringLiteral("l'option « --%1 » ne prend pas de valeur.").arg(name);
        }
    }
    return std::nullopt;
}

} // namespace

bool wantsCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (argument.size() > 1 && argument.front() == '-')
            return true;
    }
    return false;
}

WindowStart windowStart(const QStringList& names, const QString& currentFolder)
{
    QStringList given = names;
    if (!given.isEmpty() && given.first() == u"--")
        given.removeFirst();
    WindowStart start;
    start.folder = currentFolder;
    if (given.isEmpty())
        return start;
    const QString path = window::fromSystemPath(given.takeFirst());
    start.notOpened = given;
    const QFileInfo info(QDir(currentFolder), path);
    if (info.isDir()) {
        start.folder = info.absoluteFilePath();
        return start;
    }
    if (info.exists())
        start.folder = info.absolutePath();
    start.file = info.absoluteFilePath();
    return start;
}

QStringList expandWildcards(const QStringList& names, QStringList& unmatched)
{
    QStringList expanded;
    for (const QString& name : names) {
        const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
        const QString pattern = name.sliced(cut + 1);
        if (!pattern.contains(u'*') && !pattern.contains(u'?')) {
            expanded << name;
            continue;
        }
        const QString prefix = name.left(cut + 1);
        QStringList matches;
        const QDir folder(prefix.isEmpty() ? u"."_qs : prefix);
        for (const QString& entry : folder.entryList(QDir::Files, QDir::NoSort)) {
            if (matchesWildcard(pattern, entry))
                matches << entry;
        }
        std::sort(matches.begin(), matches.end(), [](const QString& a, const QString& b) {
            const int order = a.compare(b, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a < b;
        });
        if (matches.isEmpty())
            unmatched << name;
        for (const QString& match : matches)
            expanded << prefix + match;
    }
    return expanded;
}

#ifdef Q_OS_WIN
std::optional<int> handOverToTheWindowProgram()
{
    // The names as the system holds them, whatever its code page: from its own command line.
    int count = 0;
    wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList names;
    for (int i = 1; given && i < count; ++i)
        names << QString::fromWCharArray(given[i]);
    LocalFree(given);
    if (!names.isEmpty() && names.first() == u"--")
        names.removeFirst();

    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    QString window = QString::fromStdWString(self);
    if (!window.endsWith(u".com", Qt::CaseInsensitive))
        return std::nullopt;
    window = window.chopped(4) + u".exe"_qs;
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(window.utf16())) ==
        INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    QString command = quotedArgument(window);
    if (!names.isEmpty())
        command += u" -- "_qs + quotedArgument(names.first());
    std::wstring line = command.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(reinterpret_cast<const wchar_t*>(window.utf16()), line.data(), nullptr,
                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return std::nullopt;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    reportNotOpened(names.mid(1));
    return 0;
}
#endif

void reportNotOpened(const QStringList& names)
{
    if (names.isEmpty())
        return;
    useParentConsole();
    for (const QString& name : names)
        print(stderr, QStringLiteral("%1 : « %2 » n'est pas ouvert : la fenêtre ouvre un seul "
                                     "fichier (-c convertit plusieurs fichiers).\n")
                          .arg(QString::fromUtf16(kProgram), name));
    std::fflush(stderr);
}

int runCommandLine(int argc, char* argv[])
{
    useParentConsole();
    // No platform plugin and no display: the data path needs neither.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(kProgram));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption convert(QStringList{u"c"_qs, u"convertir"_qs});
    const QCommandLineOption output(u"o"_qs, QString(), u"DOSSIER"_qs);
    const QCommandLineOption help(QStringList{u"h"_qs, u"help"_qs});
    const QCommandLineOption version(QStringList{u"V"_qs, u"version"_qs});
    parser.addOptions({convert, output, help, version});
    parser.addPositionalArgument(u"fichiers"_qs, QString());
    if (const auto problem =
            valueGivenToAFlag(QCoreApplication::arguments(), {convert, help, version}))
        return usageError(*problem);
    if (!parser.parse(QCoreApplication::arguments())) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return usageError(QStringLiteral("option inconnue « %1%2 ».")
                                  .arg(name.size() == 1 ? u"-" : u"--", name));
        }
        // What is left: -o as the last argument, without its folder.
        return usageError(u"l'option -o attend le dossier où écrire."_qs);
    }
    if (parser.isSet(help)) {
        print(stdout, QString::fromUtf16(kUsage));
        return 0;
    }
    if (parser.isSet(version)) {
        // The version the caption and the titles carry, without its "v", then the legal notice.
        print(stdout, contour::versionLine() + u'\n' + contour::legalNotice() + u'\n');
        return 0;
    }
    if (!parser.isSet(convert) && !parser.isSet(output))
        return usageError(
            u"donnez -c pour convertir, ou les noms seuls pour ouvrir la fenêtre."_qs);
    QStringList files = parser.positionalArguments();
    QStringList unmatched;
#ifdef Q_OS_WIN
    // Neither cmd nor PowerShell expands « *.dat »: each Windows program does.
    files = expandWildcards(files, unmatched);
#endif
    if (files.isEmpty() && unmatched.isEmpty())
        return usageError(u"aucun fichier à convertir."_qs);
    const QString folder = parser.value(output);
    if (parser.isSet(output)) {
        const QFileInfo info(folder);
        if (!info.isDir())
            return usageError((info.exists()
                                   ? QStringLiteral("« %1 » n'est pas un dossier.")
                                   : QStringLiteral("le dossier de sortie « %1 » n'existe pas."))
                                  .arg(QDir::toNativeSeparators(folder)));
    }

    for (const QString& pattern : unmatched)
        print(stderr,
              QStringLiteral("%1 : aucun fichier ne correspond à ce motif.\n").arg(pattern));
    contour::BatchConversion conversion(files, folder, QLocale::system());
    int refused = int(unmatched.size());
    const auto tell = [&refused](const std::vector<contour::Conversion>& told) {
        for (const contour::Conversion& done : told) {
            if (done.refusal) {
                ++refused;
                // One line per file: a message of several lines is joined.
                QString text = done.refusal->text;
                text.replace(u'\n', u' ');
                print(stderr,
                      QStringLiteral("%1 : %2 : %3\n")
                          .arg(QDir::toNativeSeparators(done.input), done.refusal->title, text));
                continue;
            }
            print(stdout, QStringLiteral("%1 → %2 : %3 points\n")
                              .arg(QDir::toNativeSeparators(done.input),
                                   QDir::toNativeSeparators(done.output))
                              .arg(done.points));
            std::fflush(stdout);
            if (!done.note.isEmpty())
                print(stderr, QStringLiteral("%1 : %2\n")
                                  .arg(QDir::toNativeSeparators(done.input), done.note));
        }
    };
    while (!conversion.atEnd())
        tell(conversion.convertNext());
    tell(conversion.finish());
    return refused == 0 ? 0 : 1;
}
