// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"

#include "contour/Batch.h"
#include "contour/WorkingState.h"
#include "window/Drives.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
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
    u"Exemple : varnel-entier -o entiers demis/*.dat\n"
    u"\n"
    u"Une ligne par fichier converti sur la sortie standard, une ligne par fichier refusé sur la\n"
    u"sortie d'erreur, avec le titre et le texte du message de la fenêtre. Code de retour : 0 si\n"
    u"tout est converti, 1 si un fichier au moins est refusé, 2 pour une erreur d'utilisation.\n";

// Texts go out in UTF-8, which the consoles of both systems are told to show.
void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

int usageError(const QString& problem)
{
    print(stderr, QStringLiteral("%1 : %2\nEssayez « %1 --help ».\n")
                      .arg(QString::fromUtf16(kProgram), problem));
    return 2;
}

// A window program has no console of its own: on Windows it writes to that of the command that
// started it, if its output goes nowhere else.
void useParentConsole()
{
#ifdef Q_OS_WIN
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (_fileno(stdout) < 0 || _get_osfhandle(_fileno(stdout)) < 0)
            std::freopen("CONOUT$", "w", stdout);
        if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0)
            std::freopen("CONOUT$", "w", stderr);
    }
    SetConsoleOutputCP(CP_UTF8);
#endif
}

// An option that takes no value given one (« --convertir=oui »), which the parser would report
// in English and without its name.
std::optional<QString> valueGivenToAFlag(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--")
            break;
        if (!argument.startsWith(u"--") || !argument.contains(u'='))
            continue;
        const QString name = argument.sliced(2).section(u'=', 0, 0);
        for (const QStringView flag : {u"convertir", u"help", u"version"}) {
            if (name == flag)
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
    if (const auto problem = valueGivenToAFlag(QCoreApplication::arguments()))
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
        // The version the caption and the titles carry, without its "v".
        print(stdout,
              QStringLiteral("%1 %2\n").arg(QString::fromUtf16(kProgram),
                                            QString::fromUtf16(contour::kVersion).sliced(1)));
        return 0;
    }
    if (!parser.isSet(convert) && !parser.isSet(output))
        return usageError(
            u"donnez -c pour convertir, ou les noms seuls pour ouvrir la fenêtre."_qs);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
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

    contour::BatchConversion conversion(files, folder, QLocale::system());
    int refused = 0;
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
