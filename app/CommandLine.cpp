// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "app/CommandLine.h"

#include "app/CommandLine_p.h"

#include "contour/Batch.h"
#include "contour/Legal.h"
#include "contour/SystemName.h"
#include "contour/WorkingState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The text --help prints; the paragraph on signals is compiled only where Q_OS_WIN is not defined,
// as catchEndingSignals does nothing on Windows.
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
    u"Une ligne par fichier converti sur la sortie standard (« (écrit sur place) » quand le\n"
    u"fichier existant, qui a un autre nom ou ne peut être remplacé, a été récrit), une ligne par\n"
    u"fichier refusé sur la sortie d'erreur, avec le titre et le texte du message de la fenêtre.\n"
    u"Un nom qui contient un saut de ligne, un autre caractère de contrôle ou des octets qui ne\n"
    u"sont pas du texte est écrit comme le shell le relit, comme ls l'écrit :\n"
    u"'a'$'\\n''b.dat', 'caf'$'\\xe9''.dat'.\n"
    u"\n"
    u"Code de retour : 0 si tout est converti ; 1 si un fichier au moins est refusé ou si la\n"
    u"sortie standard n'a pas pu être écrite ; 2 pour une erreur d'utilisation.\n"
#ifndef Q_OS_WIN
    u"\n"
    u"Ctrl+C, SIGTERM ou SIGHUP arrêtent la conversion : les fichiers en cours de confirmation\n"
    u"sont terminés et annoncés, les autres laissés tels qu'ils étaient, et le programme finit\n"
    u"par ce signal (codes 130, 143, 129) ; un second Ctrl+C l'arrête aussitôt, sans laisser de\n"
    u"fichier à moitié écrit. Quand le lecteur de sa sortie s'en va (| head), la conversion\n"
    u"s'arrête de même (code 141).\n"
#endif
    ;

int usageError(const QString& problem)
{
    // The problem goes to the standard error whatever that write returns, followed by a pointer to
    // --help under the program's name.
    console::print(stderr, QStringLiteral("%1 : %2\nEssayez « %1 --help ».\n")
                               .arg(QString::fromUtf16(console::kProgram), problem));
    // Status 2, which runCommandLine returns as it is for every usage error.
    return 2;
}

// Help or version: 0 once written, 1 when it could not be.
int printed(std::FILE* stream, const QString& text)
{
    // print gives 0 or an error number; any error number becomes 1.
    return console::print(stream, text) == 0 ? 0 : 1;
}

// What a run tells, one line a file: the conversions on the standard output, the refusals on the
// standard error. A reader that goes away stops the run; an output that cannot be written is said
// at the end.
struct Report
{
    // Counts every Conversion passed to tell, converted or refused, so that runCommandLine can
    // subtract it from the number of files to find those that got no line; the unmatched patterns
    // are not counted.
    qsizetype told = 0;
    // Every line through refuse counts here, the end-of-run messages included; any count above 0
    // makes the status 1.
    int refused = 0;
    // The first error of a failed write to the standard output that is not a departed reader;
    // later ones are dropped.
    int outputError = 0;
    bool gone[2] = {false, false}; // the reader of each stream

    void say(std::FILE* stream, const QString& text)
    {
        // Slot 0 for the standard output, slot 1 for any other stream; once a slot is set, later
        // lines to that stream are skipped without being written.
        bool& readerGone = gone[stream == stdout ? 0 : 1];
        if (readerGone)
            return;
        const int error = console::print(stream, text);
        if (error == 0)
            return;
        // A departed reader asks the run to stop with kReaderGone, which the main loop checks
        // before each next step; any other error on the standard error is ignored.
        if (console::readerGone(error)) {
            readerGone = true;
            console::askStop(console::kReaderGone);
        } else if (stream == stdout && outputError == 0) {
            outputError = error;
        }
    }

    void refuse(const QString& line)
    {
        ++refused;
        say(stderr, line);
    }

    // One line for each conversion: a refusal on the standard error, a success on the standard
    // output, then its note, if any, on the standard error. Names go through shownName and message
    // texts through oneLine, so that no line is split.
    void tell(const std::vector<contour::Conversion>& conversions)
    {
        for (const contour::Conversion& done : conversions) {
            ++told;
            const QString input = console::shownName(QDir::toNativeSeparators(done.input));
            if (done.refusal) {
                refuse(QStringLiteral("%1 : %2 : %3\n")
                           .arg(input, done.refusal->title, console::oneLine(done.refusal->text)));
                continue;
            }
            // The first arg fills %1 and %2, the next %3 and the last %4, which is empty unless
            // the file was written in place. Example: « a.dat → Varnel entier 3 x 6.dat : 12
            // points ».
            say(stdout, QStringLiteral("%1 → %2 : %3 points%4\n")
                            .arg(input, console::shownName(QDir::toNativeSeparators(done.output)))
                            .arg(done.points)
                            .arg(done.inPlace ? u" (écrit sur place)"_s : QString()));
            if (!done.note.isEmpty())
                say(stderr, QStringLiteral("%1 : %2\n").arg(input, console::oneLine(done.note)));
        }
    }
};

// An option that takes no value given one (« --convertir=oui »), which the parser would report
// in English and without its name.
std::optional<QString> valueGivenToAFlag(const QStringList& arguments,
                                         const QList<QCommandLineOption>& flags)
{
    // mid(1) skips the program's name; after "--" every argument is a file name, even one that
    // looks like an option.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--")
            break;
        if (!argument.startsWith(u"--") || !argument.contains(u'='))
            continue;
        // The name between "--" and the first '=': "--convertir=oui" gives "convertir", which is
        // then looked up among each flag's names. Only the long forms with '=' are checked here.
        const QString name = argument.sliced(2).section(u'=', 0, 0);
        for (const QCommandLineOption& flag : flags) {
            if (flag.names().contains(name))
                return QStringLiteral("l'option « --%1 » ne prend pas de valeur.").arg(name);
        }
    }
    return std::nullopt;
}

} // namespace

namespace console {

namespace {

bool isControl(char16_t c)
{
    // The C0 controls, DEL and the C1 controls from 0x80 to 0x9F.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

bool isUndecoded(char16_t c)
{
    // This range is treated as bytes that are not text; the bytes systemName gives for such a
    // character are escaped one by one.
    return c >= 0xDC80 && c <= 0xDCFF;
}

} // namespace

QString shownName(const QString& name)
{
    // A name with no character to escape comes back unchanged, with no quotes at all.
    if (std::none_of(name.begin(), name.end(),
                     [](QChar c) { return isControl(c.unicode()) || isUndecoded(c.unicode()); }))
        return name;
    // Runs of ordinary characters between quotes, the others as $'\n' or $'\xe9'.
    QString shown, quoted, escaped;
    // Closes the pending run: the quoted one as '…', the escaped one as $'…'. Each branch below
    // flushes the other kind before it adds, so at most one of the two is ever non-empty.
    const auto flush = [&] {
        if (!quoted.isEmpty())
            shown += u'\'' + quoted + u'\'';
        if (!escaped.isEmpty())
            shown += u"$'"_s + escaped + u'\'';
        quoted.clear();
        escaped.clear();
    };
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (!isControl(code) && !isUndecoded(code)) {
            if (!escaped.isEmpty())
                flush();
            // A single quote inside a quoted run becomes '\'': the quote is closed, an escaped
            // quote follows, and a new one opens, as the shell reads it.
            quoted += code == u'\'' ? u"'\\''"_s : QString(c);
            continue;
        }
        if (!quoted.isEmpty())
            flush();
        // Trace: "a\nb.dat" gives 'a', then $'\n', then 'b.dat', hence 'a'$'\n''b.dat'. Other
        // characters give each of their bytes as \x with two lowercase hex digits, padded with
        // zero, so a byte 7 gives \x07.
        if (code == u'\n')
            escaped += u"\\n"_s;
        else if (code == u'\t')
            escaped += u"\\t"_s;
        else if (code == u'\r')
            escaped += u"\\r"_s;
        else
            for (const char byte : contour::systemName(QString(c)))
                escaped += QStringLiteral("\\x%1").arg(uint(static_cast<unsigned char>(byte)), 2,
                                                       16, QChar(u'0'));
    }
    // The last run is still pending here and must be written out.
    flush();
    return shown;
}

QString oneLine(const QString& text)
{
    QString line = text;
    // Changed in place, so the length stays the same: "a\r\nb" becomes "a? b".
    for (QChar& c : line) {
        if (c == u'\n')
            c = u' ';
        else if (isControl(c.unicode()) || isUndecoded(c.unicode()))
            c = u'?';
    }
    return line;
}

} // namespace console

// Runs on the raw bytes, before Qt starts. An argument of two bytes or more that begins with '-'
// chooses the command line, so a lone "-" does not; "x.dat -c" gives true, and "-- -c" gives
// false.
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

int runCommandLine(int argc, char* argv[])
{
    // Comes before any print, so that on Windows the lines reach the console of the starting
    // command.
    console::useParentConsole();
    // No platform plugin and no display: the data path needs neither.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(console::kProgram));
    // Index 0 holds the program's name, which both parse and valueGivenToAFlag skip.
    const QStringList arguments = console::arguments(argc, argv);

    QCommandLineParser parser;
    // In this mode "-cV" is read as -c and -V.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption convert(QStringList{u"c"_s, u"convertir"_s});
    // Only -o takes a value, and it has no long name. The descriptions stay empty because --help
    // prints kUsage, not the parser's own text.
    const QCommandLineOption output(u"o"_s, QString(), u"DOSSIER"_s);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(QStringList{u"V"_s, u"version"_s});
    parser.addOptions({convert, output, help, version});
    parser.addPositionalArgument(u"fichiers"_s, QString());
    // Runs before parse, so that the French message naming the option is the one given.
    if (const auto problem = valueGivenToAFlag(arguments, {convert, help, version}))
        return usageError(*problem);
    // Only the first unknown option is named. A one-letter name gets "-" and a longer one "--", so
    // "vite" is shown as « --vite ».
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return usageError(QStringLiteral("option inconnue « %1%2 ».")
                                  .arg(name.size() == 1 ? u"-" : u"--", name));
        }
        // What is left: -o as the last argument, without its folder.
        return usageError(u"l'option -o attend le dossier où écrire."_s);
    }
    // Help comes before version, and both come before every other check: "-h -c" with no file
    // prints help and returns 0.
    if (parser.isSet(help))
        return printed(stdout, QString::fromUtf16(kUsage));
    if (parser.isSet(version)) // the version the caption and the titles carry, without its "v"
        return printed(stdout, contour::versionLine() + u'\n' + contour::legalNotice() + u'\n');
    // -o alone is enough to convert; a run with neither -c nor -o converts nothing.
    if (!parser.isSet(convert) && !parser.isSet(output))
        return usageError(u"donnez -c pour convertir, ou les noms seuls pour ouvrir la fenêtre."_s);
    QStringList files = parser.positionalArguments();
    QStringList unmatched;
#ifdef Q_OS_WIN
    // Neither cmd nor PowerShell expands « *.dat »: each Windows program does.
    files = expandWildcards(files, unmatched);
#endif
    // On Windows, patterns that match nothing are not a usage error: the run goes on, refuses each
    // of them and ends with status 1.
    if (files.isEmpty() && unmatched.isEmpty())
        return usageError(u"aucun fichier à convertir."_s);
    // Empty without -o; BatchConversion receives it as it is.
    const QString folder = parser.value(output);
    if (parser.isSet(output)) {
        // The output folder is checked once, before any conversion, so that a wrong one is a usage
        // error (status 2) rather than one refusal for each file.
        switch (contour::pathKind(folder)) {
        case contour::PathKind::Missing:
            return usageError(QStringLiteral("le dossier de sortie « %1 » n'existe pas.")
                                  .arg(console::shownName(QDir::toNativeSeparators(folder))));
        case contour::PathKind::Other:
            return usageError(QStringLiteral("« %1 » n'est pas un dossier.")
                                  .arg(console::shownName(QDir::toNativeSeparators(folder))));
        case contour::PathKind::Folder:
            break;
        }
    }

    // Installed only after every usage error, so that a signal during parsing still has its
    // default effect.
    console::catchEndingSignals();
    console::raiseDescriptorLimit();
    Report report;
    // Unmatched patterns are refused first, before any conversion line.
    for (const QString& pattern : unmatched)
        report.refuse(
            QStringLiteral("%1 : aucun fichier ne correspond à ce motif.\n").arg(pattern));
    {
        contour::BatchConversion conversion(files, folder, QLocale::system());
        // The stop request and the lost medium are checked before each step, so a request made
        // during a step lets only that step finish.
        while (!conversion.atEnd() && !console::stopAsked() && !conversion.mediumGone())
            report.tell(conversion.convertNext());
        // A medium gone: the files still waiting for it are dropped, as when the run is asked
        // to stop, and one line says so rather than one per file.
        const bool stopping = console::stopAsked() || conversion.mediumGone();
        // What stop or finish returns is still told, so the files completed while stopping are
        // announced.
        report.tell(stopping ? conversion.stop() : conversion.finish());
        // files.size() minus told is the number of files that got no line: with 10 files and 7
        // told, the line says « 3 fichiers non convertis ».
        if (const auto gone = conversion.mediumGone(); gone && files.size() - report.told > 0) {
            const qsizetype left = files.size() - report.told;
            report.refuse(
                QStringLiteral("%1 : le support de « %2 » ne répond plus : %3 ; %4.\n")
                    .arg(QString::fromUtf16(console::kProgram),
                         console::shownName(QDir::toNativeSeparators(gone->folder)), gone->reason,
                         left == 1 ? u"1 fichier non converti"_s
                                   : QStringLiteral("%1 fichiers non convertis").arg(left)));
        }
    } // its threads ended, its files closed
    // A departed reader adds no line; a signal adds one with the number of files left. endBy never
    // returns, so in both cases the check of the output error below is skipped.
    if (const int signal = console::stopAsked()) {
        const qsizetype left = files.size() - report.told;
        if (signal != console::kReaderGone && left > 0)
            report.refuse(
                QStringLiteral("%1 : arrêté par %2 : %3.\n")
                    .arg(QString::fromUtf16(console::kProgram), console::signalName(signal),
                         left == 1 ? u"1 fichier non converti ; son varnel entier est resté tel "
                                     u"qu'il était"_s
                                   : QStringLiteral("%1 fichiers non convertis ; leurs varnels "
                                                    "entiers sont restés tels qu'ils étaient")
                                         .arg(left)));
        // On Unix this raises the signal again (SIGPIPE for kReaderGone); on Windows it exits with
        // 1.
        console::endBy(signal);
    }
    // Told last, after every file; it makes the status 1 even when every file was converted.
    if (report.outputError != 0)
        report.refuse(QStringLiteral("%1 : la sortie standard n'a pas pu être écrite : %2.\n")
                          .arg(QString::fromUtf16(console::kProgram),
                               console::writeErrorReason(report.outputError)));
    return report.refused == 0 && report.outputError == 0 ? 0 : 1;
}
