// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The command line on Linux: UTF-8 output, names as bytes, the signals that stop a run.

#include "app/CommandLine.h"
#include "app/CommandLine_p.h"

#include "contour/SystemError.h"
#include "contour/SystemName.h"

#include <QByteArray>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <langinfo.h>
#include <strings.h>

#include <pthread.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool charactersAreUtf8()
{
    const char* codeset = ::nl_langinfo(CODESET);
    return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "utf8") == 0;
}

} // namespace

void useUtf8Characters()
{
    // A locale the system lacks leaves the C one, whose characters are not UTF-8 either.
    std::setlocale(LC_ALL, "");
    if (charactersAreUtf8())
        return;
    // The same language's UTF-8 characters where the system has them, else C.UTF-8.
    QByteArray language = std::setlocale(LC_CTYPE, nullptr);
    language.truncate(language.indexOf('@') >= 0 ? language.indexOf('@') : language.size());
    language.truncate(language.indexOf('.') >= 0 ? language.indexOf('.') : language.size());
    QByteArray chosen;
    for (const QByteArray& candidate :
         {language + ".UTF-8", QByteArray("C.UTF-8"), QByteArray("C.utf8")}) {
        if (std::setlocale(LC_CTYPE, candidate.constData()) != nullptr && charactersAreUtf8()) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.isEmpty())
        return;
    // Qt reads the locale from the environment again, and QLocale reads it there alone: the
    // characters go into LC_CTYPE, and an LC_ALL, which would hide it, into every other category.
    if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
        const QByteArray value = all;
        static const char* const kOthers[] = {"LC_COLLATE",        "LC_MESSAGES",    "LC_MONETARY",
                                              "LC_NUMERIC",        "LC_TIME",        "LC_ADDRESS",
                                              "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_NAME",
                                              "LC_PAPER",          "LC_TELEPHONE"};
        for (const char* category : kOthers)
            ::setenv(category, value.constData(), 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", chosen.constData(), 1);
    std::setlocale(LC_ALL, "");
}

namespace console {

namespace {

volatile std::sig_atomic_t asked = 0;

extern "C" void onEndingSignal(int signal)
{
    if (asked == 0) {
        asked = signal;
        return;
    }
    // Asked again: at once. The signal waits while a file is written over in place.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = contour::systemName(text);
    const int fd = ::fileno(stream);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

void useParentConsole() {}

QStringList arguments(int argc, char* argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << contour::fromSystemName(argv[i]);
    return list;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max != RLIM_INFINITY &&
        limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void catchEndingSignals()
{
    // A write to a closed pipe fails with EPIPE, which the run answers itself.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current
        {
        };
        // One ignored on purpose (nohup, a background job of a script) stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction caught
        {
        };
        caught.sa_handler = onEndingSignal;
        sigemptyset(&caught.sa_mask);
        caught.sa_flags = SA_RESTART;
        ::sigaction(signal, &caught, nullptr);
    }
}

int stopAsked()
{
    return asked;
}

void askStop(int signal)
{
    if (asked == 0)
        asked = signal;
}

void endBy(int asked)
{
    const int signal = asked == kReaderGone ? SIGPIPE : asked;
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // should the signal not end it
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return u"Ctrl+C (SIGINT)"_s;
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGHUP:
        return u"SIGHUP"_s;
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

QString writeErrorReason(int error)
{
    return contour::systemReason(error);
}

bool readerGone(int error)
{
    return error == EPIPE;
}

} // namespace console
