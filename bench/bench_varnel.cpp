// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Medians of the data path, the command handlers, the lists and the start-up, each beside the
// reference it is judged against, measured in the same run. Usage: bench_varnel [--quick]
#include "contour/Construction.h"
#include "contour/DatReader.h"
#include "contour/DatWriter.h"
#include "contour/Title.h"
#include "window/Controls.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

// The window's controls, found as a user finds them: by their names.
window::WindowControls ui(const QWidget& window)
{
    return window::WindowControls::of(&window);
}

using Clock = std::function<void()>;

struct Sample
{
    std::vector<double> values;
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty()      ? 0
               : v.size() % 2 ? v[v.size() / 2]
                              : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

double millisecondsOf(const Clock& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs a and b alternately, so that both see the same machine.
std::pair<Sample, Sample> sideBySide(int runs, const Clock& a, const Clock& b)
{
    Sample sa, sb;
    for (int i = 0; i < runs; ++i) {
        sa.values.push_back(millisecondsOf(a));
        sb.values.push_back(millisecondsOf(b));
    }
    return {sa, sb};
}

Sample alone(int runs, const Clock& work)
{
    Sample s;
    for (int i = 0; i < runs; ++i)
        s.values.push_back(millisecondsOf(work));
    return s;
}

struct Row
{
    QString what;
    double value;
    QString unit;
    double reference; // 0 when the row has none
    QString target;
    bool met;
};

std::vector<Row> rows;

void add(const QString& what, double value, const QString& unit, double reference, double limit,
         double ratioLimit)
{
    // A ratio limit of 0: the reference is given for information, with no target.
    const bool met = (limit == 0 || value <= limit) &&
                     (reference == 0 || ratioLimit == 0 || value <= ratioLimit * reference);
    QString target = limit > 0 ? QStringLiteral("≤ %1 %2").arg(limit).arg(unit) : QString();
    if (reference > 0 && ratioLimit > 0)
        target += (target.isEmpty() ? u""_s : u", "_s) + QStringLiteral("≤ %1 ×").arg(ratioLimit);
    rows.push_back({what, value, unit, reference, target, met});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// 1000 points with the origin at 500, written as a user's file would be.
QByteArray halfContour1000()
{
    QByteArray bytes = "Varnel : 120 x 24 - banc d'essai\r\n";
    char line[64];
    for (int i = 1; i <= 1000; ++i) {
        const double x = i <= 500 ? (500 - i) / 499.0 : (i - 500) / 500.0;
        const double y = i == 500 ? 0.0 : -0.1 * x * (1 - x) - 0.0001 * (i % 7);
        const int n = std::snprintf(line, sizeof line, "%.6f %.6f\r\n", x, y);
        bytes.append(line, n);
    }
    return bytes;
}

// The floor of the data path: the same bytes read, the numbers parsed with from_chars, the output
// numbers formatted with to_chars into a buffer written to a file.
void floorPath(const QString& in, const QString& out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(in));
    const QByteArray bytes = file.readAll();
    std::vector<double> numbers;
    numbers.reserve(2000);
    const char* p = bytes.constData() + bytes.indexOf('\n') + 1;
    const char* end = bytes.constData() + bytes.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == ','))
            ++p;
        if (p == end)
            break;
        double value = 0;
        p = std::from_chars(p, end, value).ptr;
        numbers.push_back(value);
    }
    QByteArray text;
    text.reserve(1991 * 24 + 64);
    text += "Varnel : 120 x 48 - Entier - Mevrandot v" VARNEL_VERSION "\r\n";
    char buffer[64];
    for (int i = 0; i < 1991; ++i) {
        const std::size_t k = std::size_t(2 * (i % 1000));
        char* q = std::to_chars(buffer, buffer + 32, numbers[k], std::chars_format::fixed, 5).ptr;
        *q++ = ' ';
        q = std::to_chars(q, buffer + 64, float(-numbers[k + 1]), std::chars_format::fixed, 5).ptr;
        *q++ = '\r';
        *q++ = '\n';
        text.append(buffer, q - buffer);
    }
    QFile output(out);
    if (!output.open(QIODevice::WriteOnly) || output.write(text) != text.size() || !output.flush())
        qFatal("cannot write %s", qPrintable(out));
}

void dataPath(const QString& in, const QString& folder)
{
    contour::WorkingState state;
    state.Fichier_In = in;
    const auto read = contour::readHalfContour(in);
    contour::storeHalfContour(state, read, {});
    const auto origin = contour::usableOrigin(state);
    const auto dimensions = contour::readDimensions(state.Commentaire_In, QLocale::system());
    if (!origin.ok() || !dimensions.ok())
        qFatal("the bench file was refused");
    contour::buildWholeContour(state, origin.value());
    const QString name = contour::rewriteTitle(state, dimensions.value());
    contour::saveWholeContour(state, folder, name, QLocale::system());
}

class Recorder : public window::MessageSink
{
public:
    void show(const contour::Message&) override {}
    bool ask(const Question&) override { return true; } // waits on
};

struct Child
{
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// Starts a start-up program, in a folder when one is given.
pid_t launch(const QString& program, const QByteArray& platform, const QString& peakFile,
             const QString& startFolder)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray start = QFile::encodeName(startFolder);
    char* argv[] = {const_cast<char*>(path.constData()),
                    start.isEmpty() ? nullptr : const_cast<char*>(start.constData()), nullptr};
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        if (!QByteArray(*e).startsWith("QT_QPA_PLATFORM="))
            env.emplace_back(*e);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("VARNEL_BENCH_PEAK=" + QFile::encodeName(peakFile));
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        qFatal("cannot start %s", path.constData());
    return pid;
}

// Starts a start-up program and waits for its end.
Child spawn(const QString& program, const QByteArray& platform, const QString& peakFile,
            const QString& startFolder = QString())
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = launch(program, platform, peakFile, startFolder);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Child child{double(timer.nsecsElapsed()) / 1e6, 0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s did not end cleanly", qPrintable(program));
    QFile peak(peakFile);
    if (!peak.open(QIODevice::ReadOnly))
        qFatal("%s reported no peak memory", qPrintable(program));
    child.peakKilobytes = peak.readAll().trimmed().toLong();
    return child;
}

// Starts a start-up program and times it to its first paint, which it tells by writing its
// peak memory; the process is left running. One whose thread waits on a share that does not
// answer cannot end before the share answers: the system keeps it until then.
std::pair<pid_t, double> launchUntilPainted(const QString& program, const QString& peakFile,
                                            const QString& startFolder)
{
    QFile::remove(peakFile);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = launch(program, "offscreen", peakFile, startFolder);
    while (!QFile::exists(peakFile)) {
        if (timer.elapsed() > 60000)
            qFatal("%s never painted its window", qPrintable(program));
        QThread::usleep(200);
    }
    return {pid, double(timer.nsecsElapsed()) / 1e6};
}

// Runs a program to its end with these arguments; its time in milliseconds.
double runToEnd(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        args.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The program's output goes nowhere, as in a script that only reads its exit status.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, args.front().constData(), &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", args.front().constData());
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s did not end cleanly", args.front().constData());
    return elapsed;
}

// The 200 points of the batch's half contours.
QByteArray halfContourBody()
{
    QByteArray body;
    char line[64];
    for (int i = 1; i <= 200; ++i) {
        const double x = i <= 100 ? (100 - i) / 99.0 : (i - 100) / 100.0;
        const double y = i == 100 ? 0.0 : -0.1 * x * (1 - x) - 0.0001 * (i % 7);
        body.append(line, std::snprintf(line, sizeof line, "%.6f %.6f\r\n", x, y));
    }
    return body;
}

// What a tool counts for a run of a command (strace: system calls, every thread's; valgrind's
// callgrind: instructions); -1 when the tool is not there or the count cannot be read.
double counted(const QString& tool, const QString& program, const QStringList& arguments)
{
    QTemporaryDir scratch;
    const QString out = scratch.filePath(u"compte"_s);
    QStringList command;
    if (tool == u"strace")
        command = {u"-f"_s, u"-c"_s, u"-o"_s, out, program};
    else
        command = {u"--tool=callgrind"_s, u"--callgrind-out-file=/dev/null"_s,
                   u"--log-file="_s + out, program};
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(tool, command + arguments);
    if (!run.waitForFinished(600000) || run.exitCode() != 0)
        return -1;
    QFile said(out);
    if (!said.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = said.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // strace: « 100.00 0.021789 1 11073 3421 total »; callgrind: « ==1== Collected : 1234 ».
        if (tool == u"strace" && fields.size() >= 5 && fields.last() == "total")
            return fields.at(3).toDouble();
        if (tool != u"strace" && fields.size() >= 4 && fields.at(1) == "Collected")
            return fields.at(3).toDouble();
    }
    return -1;
}

// What one file more costs a command, files of an earlier run replaced: the count for the first 2n
// files, less the count for the first n, over n, so that starting the program does not count.
double perFile(const QString& tool, const QString& program,
               const std::function<QStringList(qsizetype)>& argumentsFor, qsizetype n)
{
    runToEnd(program, argumentsFor(2 * n)); // the outputs there, to be replaced
    const double one = counted(tool, program, argumentsFor(n));
    const double two = counted(tool, program, argumentsFor(2 * n));
    return one < 0 || two < 0 ? -1 : (two - one) / double(n);
}

// 2000 half contours of 200 points converted by one run of the program, against a floor that
// reads each input and writes the same output bytes with plain POSIX calls.
void batch(int runs, bool quick, const QString& scratch)
{
    constexpr int kFiles = 2000;
    QDir(scratch).mkpath(u"lot/demis"_s);
    QDir(scratch).mkpath(u"lot/entiers"_s);
    QDir(scratch).mkpath(u"lot/plancher"_s);
    const QByteArray body = halfContourBody();
    QStringList inputs;
    for (int n = 1; n <= kFiles; ++n) {
        inputs << QStringLiteral("%1/lot/demis/demi%2.dat").arg(scratch).arg(n, 4, 10, QChar(u'0'));
        writeFile(inputs.back(),
                  QStringLiteral("Varnel : %1 x 24 - lot\r\n").arg(n).toLatin1() + body);
    }
    const QString program = QStringLiteral(VARNEL_PROGRAM);
    const QStringList arguments = QStringList{u"-o"_s, scratch + u"/lot/entiers"_s} + inputs;
    // The floor writes what the program wrote: the title of each file, then the shared points.
    runToEnd(program, arguments);
    QFile first(scratch + u"/lot/entiers/Varnel entier 1 x 48.dat"_s);
    if (!first.open(QIODevice::ReadOnly))
        qFatal("the batch wrote nothing");
    const QByteArray written = first.readAll();
    writeFile(scratch + u"/lot/corps"_s, written.sliced(written.indexOf('\n') + 1));
    const QString floor = QCoreApplication::applicationDirPath() + u"/batch_floor"_s;
    const QStringList floorArguments =
        QStringList{scratch + u"/lot/corps"_s, scratch + u"/lot/plancher"_s} + inputs;

    Sample converted, plain;
    for (int i = 0; i < runs; ++i) {
        converted.values.push_back(runToEnd(program, arguments));
        plain.values.push_back(runToEnd(floor, floorArguments));
    }
    for (int n = 1; n <= kFiles; n += 199) {
        const QString name = QStringLiteral("/Varnel entier %1 x 48.dat").arg(n);
        QFile a(scratch + u"/lot/entiers"_s + name), b(scratch + u"/lot/plancher"_s + name);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
            a.readAll() != b.readAll())
            qFatal("the floor did not write the program's bytes for file %d", n);
    }
    add(u"batch, 2000 files of 200 points → 391, one run"_s, converted.median(), u"ms"_s,
        plain.median(), 2000, 5.0);
    add(u"  (information) files per second"_s, kFiles / (converted.median() / 1000), u"files/s"_s,
        0, 0, 0);

    // What each file costs, files replaced, beside the floor's cost for it.
    const qsizetype n = quick ? 50 : 200;
    const auto programFor = [&](qsizetype count) {
        return QStringList{u"-o"_s, scratch + u"/lot/entiers"_s} + inputs.mid(0, count);
    };
    const auto floorFor = [&](qsizetype count) {
        return QStringList{scratch + u"/lot/corps"_s, scratch + u"/lot/plancher"_s} +
               inputs.mid(0, count);
    };
    for (const auto& [tool, what, unit, most] :
         {std::tuple{u"strace"_s, u"batch, system calls a file, files replaced"_s, u"calls"_s, 20},
          std::tuple{u"valgrind"_s, u"batch, instructions a file, files replaced"_s,
                     u"instructions"_s, 0}}) {
        const double program = perFile(tool, QStringLiteral(VARNEL_PROGRAM), programFor, n);
        const double bare = perFile(tool, floor, floorFor, n);
        if (program < 0 || bare < 0) {
            std::fprintf(stderr, "%s: not measured, %s cannot be run here\n", qPrintable(what),
                         qPrintable(tool));
            continue;
        }
        add(what, program, unit, bare, most, 0);
    }
}

// The same batch with its files on the disk and in memory, runs alternating: what confirming
// every file with the disk costs, into an empty folder (a first run) and over the files of an
// earlier run (a run again, where the disk also frees the files replaced).
void batchOnTheDisk(int runs, const QString& memory, const QString& disk)
{
    const auto prepare = [](const QString& scratch) {
        QStringList inputs;
        QDir(scratch).mkpath(u"disque/demis"_s);
        QDir(scratch).mkpath(u"disque/entiers"_s);
        const QByteArray body = halfContourBody();
        for (int n = 1; n <= 2000; ++n) {
            inputs << QStringLiteral("%1/disque/demis/demi%2.dat")
                          .arg(scratch)
                          .arg(n, 4, 10, QChar(u'0'));
            writeFile(inputs.back(),
                      QStringLiteral("Varnel : %1 x 24 - lot\r\n").arg(n).toLatin1() + body);
        }
        return QStringList{u"-o"_s, scratch + u"/disque/entiers"_s} + inputs;
    };
    // An empty output folder, its earlier files' blocks given back before the run.
    const auto emptied = [](const QString& scratch) {
        QDir(scratch + u"/disque/entiers"_s).removeRecursively();
        QDir(scratch).mkpath(u"disque/entiers"_s);
        ::sync();
    };
    const QString program = QStringLiteral(VARNEL_PROGRAM);
    const QStringList onDisk = prepare(disk), inMemory = prepare(memory);
    // The least that confirmed replacements cost on the disk, with no number read or written.
    runToEnd(program, onDisk);
    const QString written = disk + u"/disque/entiers/Varnel entier 1 x 48.dat"_s;
    QFile first(written);
    if (!first.open(QIODevice::ReadOnly))
        qFatal("the batch wrote nothing on the disk");
    const QByteArray bytes = first.readAll();
    writeFile(disk + u"/disque/corps"_s, bytes.sliced(bytes.indexOf('\n') + 1));
    const QStringList floorOnDisk =
        QStringList{u"--confirme"_s, disk + u"/disque/corps"_s, disk + u"/disque/entiers"_s} +
        onDisk.mid(2);
    const QString floor = QCoreApplication::applicationDirPath() + u"/batch_floor"_s;
    Sample diskNew, memoryNew, diskAgain, memoryAgain, floorNew, floorAgain;
    for (int i = 0; i < runs; ++i) {
        emptied(disk);
        diskNew.values.push_back(runToEnd(program, onDisk));
        emptied(memory);
        memoryNew.values.push_back(runToEnd(program, inMemory));
        ::sync();
        diskAgain.values.push_back(runToEnd(program, onDisk));
        memoryAgain.values.push_back(runToEnd(program, inMemory));
        emptied(disk);
        floorNew.values.push_back(runToEnd(floor, floorOnDisk));
        ::sync();
        floorAgain.values.push_back(runToEnd(floor, floorOnDisk));
    }
    const QString type = QString::fromUtf8(QStorageInfo(disk).fileSystemType());
    add(QStringLiteral("batch, 2000 files on the disk (%1) against /dev/shm, new files").arg(type),
        diskNew.median(), u"ms"_s, memoryNew.median(), 0, 1.5);
    add(u"  (information) confirmed writes alone on the disk, new files, against /dev/shm"_s,
        floorNew.median(), u"ms"_s, memoryNew.median(), 0, 1.5);
    add(QStringLiteral("batch, 2000 files on the disk (%1) against /dev/shm, files replaced")
            .arg(type),
        diskAgain.median(), u"ms"_s, memoryAgain.median(), 0, 1.5);
    add(u"  (information) confirmed writes alone on the disk, files replaced, against /dev/shm"_s,
        floorAgain.median(), u"ms"_s, memoryAgain.median(), 0, 1.5);
}

// The same batch onto each medium users carry files on (with_media.sh mounts them through their
// own drivers), against the disk that holds the build, runs alternating: the files replaced of an
// earlier run, as a stick used again. Fewer files in quick mode: FAT through fusefat is slow.
void batchOnMedia(int runs, bool quick, const QString& disk)
{
    // fusefat reads a folder from its device at each request: its time grows with the square of
    // the folder's size (500 files take minutes), so it is timed on 200.
    const struct
    {
        const char* name;
        const char* variable;
        int files;
    } media[] = {{"exFAT (exfat-fuse)", "VARNEL_MEDIA_EXFAT", 2000},
                 {"FAT32 (fusefat)", "VARNEL_MEDIA_FAT", 200},
                 {"NTFS (ntfs-3g)", "VARNEL_MEDIA_NTFS", 2000},
                 {"SSH share (sshfs)", "VARNEL_MEDIA_SSHFS", 2000},
                 {"SMB share (smbd, rclone)", "VARNEL_MEDIA_SMB", 2000},
                 {"SMB share (smbd, rclone with its cache)", "VARNEL_MEDIA_SMB_CACHED", 2000}};
    const auto prepare = [](const QString& scratch, int files) {
        QStringList inputs;
        QDir(scratch).mkpath(u"lot/demis"_s);
        QDir(scratch).mkpath(u"lot/entiers"_s);
        const QByteArray body = halfContourBody();
        for (int n = 1; n <= files; ++n) {
            inputs << QStringLiteral("%1/lot/demis/demi%2.dat")
                          .arg(scratch)
                          .arg(n, 4, 10, QChar(u'0'));
            writeFile(inputs.back(),
                      QStringLiteral("Varnel : %1 x 24 - lot\r\n").arg(n).toLatin1() + body);
        }
        return QStringList{u"-o"_s, scratch + u"/lot/entiers"_s} + inputs;
    };
    const QString program = QStringLiteral(VARNEL_PROGRAM);
    for (const auto& medium : media) {
        const int files = quick ? 100 : medium.files;
        const QString mount = qEnvironmentVariable(medium.variable);
        if (mount.isEmpty()) {
            std::fprintf(stderr,
                         "batch on %s: not measured, not mounted (scripts/bench, as root, "
                         "mounts it through tests/with_media.sh)\n",
                         medium.name);
            continue;
        }
        const QString here = disk + u"/media-"_s + QString::number(files);
        QDir().mkpath(here);
        const QStringList onDisk = prepare(here, files), onMedium = prepare(mount, files);
        runToEnd(program, onDisk); // the earlier runs whose files are replaced
        runToEnd(program, onMedium);
        Sample onIt, onTheDisk;
        for (int i = 0; i < runs; ++i) {
            onIt.values.push_back(runToEnd(program, onMedium));
            onTheDisk.values.push_back(runToEnd(program, onDisk));
        }
        add(QStringLiteral("batch, %1 files replaced on %2 against the disk")
                .arg(files)
                .arg(QLatin1StringView(medium.name)),
            onIt.median(), u"ms"_s, onTheDisk.median(), 0, 0);
    }
}

void startUp(int runs, const QByteArray& platform, const QString& label, const QString& scratch)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString peak = scratch + u"/peak"_s;
    Sample programTime, minimalTime, labelTime, programMemory, minimalMemory, labelMemory;
    for (int i = 0; i < runs; ++i) {
        const Child program = spawn(folder + u"/startup_varnel"_s, platform, peak);
        const Child minimal = spawn(folder + u"/startup_minimal"_s, platform, peak);
        const Child withLabel = spawn(folder + u"/startup_label"_s, platform, peak);
        labelTime.values.push_back(withLabel.milliseconds);
        labelMemory.values.push_back(double(withLabel.peakKilobytes) / 1024);
        programTime.values.push_back(program.milliseconds);
        minimalTime.values.push_back(minimal.milliseconds);
        programMemory.values.push_back(double(program.peakKilobytes) / 1024);
        minimalMemory.values.push_back(double(minimal.peakKilobytes) / 1024);
    }
    // Against the same minimal window with one line of text, which loads the fonts as the
    // program's window must; the empty window for information.
    add(u"start-up to first paint, against one window with one label, "_s + label,
        programTime.median(), u"ms"_s, labelTime.median(), 0, 1.15);
    add(u"  (information) against one empty window, "_s + label, programTime.median(), u"ms"_s,
        minimalTime.median(), 0, 0);
    add(u"start-up peak memory, against one window with one label, "_s + label,
        programMemory.median(), u"MiB"_s, labelMemory.median(), 0, 1.25);
    add(u"  (information) against one empty window, "_s + label, programMemory.median(), u"MiB"_s,
        minimalMemory.median(), 0, 0);
}

// The window's start-up in a folder of 100 000 entries against one of a single file: the window
// answers before the folder is read.
void startUpInAFullFolder(int runs, const QString& full, const QString& single,
                          const QString& scratch)
{
    const QString program = QCoreApplication::applicationDirPath() + u"/startup_varnel"_s;
    const QString peak = scratch + u"/peak"_s;
    const auto [inFull, inSingle] = sideBySide(
        runs, [&] { spawn(program, "offscreen", peak, full); },
        [&] { spawn(program, "offscreen", peak, single); });
    add(u"start-up to first paint in a folder of 100 000 entries, against one of one file"_s,
        inFull.median(), u"ms"_s, inSingle.median(), 0, 1.5);
}

// The longest the window's thread goes without answering while a folder is entered and shown.
double longestStall(const std::function<void()>& work)
{
    QElapsedTimer clock;
    QTimer tick;
    qint64 last = 0, worst = 0;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = qMax(worst, clock.elapsed() - last - 10);
        last = clock.elapsed();
    });
    clock.start();
    tick.start(10);
    work();
    QCoreApplication::processEvents();
    return double(qMax(worst, clock.elapsed() - last - 10));
}

// The window's start-up beside a network share that does not answer, against none: a FUSE file
// system of the tests, mounted where only the bench sees it (scripts/bench gives it a mount
// namespace of its own), every request hung. The runs without the share come before and after.
void startUpBesideADeadShare(int runs, const QString& scratch)
{
#ifdef SLOWFS_PROGRAM
    char ours[64] = {};
    const QByteArray outer = qgetenv("VARNEL_OUTER_MOUNTS");
    if (outer.isEmpty() || ::readlink("/proc/self/ns/mnt", ours, sizeof ours - 1) < 0 ||
        outer == ours) {
        std::fprintf(stderr, "start-up beside a dead share: not measured outside a mount "
                             "namespace of the bench's own (scripts/bench, as root)\n");
        return;
    }
    const QString program = QCoreApplication::applicationDirPath() + u"/startup_varnel"_s;
    const QString peak = scratch + u"/peak"_s;
    const QString start = scratch + u"/depart"_s, backing = scratch + u"/fond"_s,
                  share = scratch + u"/partage"_s, control = scratch + u"/controle"_s;
    for (const QString& folder : {start, backing, share})
        QDir().mkpath(folder);
    writeFile(start + u"/demi.dat"_s, halfContour1000());
    // Timed alike with the share and without, each to its first paint.
    std::vector<pid_t> started;
    const auto timed = [&] {
        Sample sample;
        for (int i = 0; i < runs; ++i) {
            const auto [pid, milliseconds] = launchUntilPainted(program, peak, start);
            started.push_back(pid);
            sample.values.push_back(milliseconds);
        }
        return sample;
    };
    const auto reap = [&started] {
        for (const pid_t pid : std::exchange(started, {}))
            ::waitpid(pid, nullptr, 0);
    };
    Sample without = timed();
    reap();
    writeFile(control, "hang");
    QProcess fs;
    fs.start(QStringLiteral(SLOWFS_PROGRAM),
             {backing, control, share, u"-o"_s, u"fsname=//serveur/partage,subtype=sshfs"_s});
    QElapsedTimer waited;
    waited.start();
    const auto mounted = [&share] {
        QFile table(u"/proc/self/mountinfo"_s);
        return table.open(QIODevice::ReadOnly) &&
               table.readAll().contains(' ' + QFile::encodeName(share) + ' ');
    };
    while (!mounted() && waited.elapsed() < 10000)
        QThread::msleep(10);
    if (!mounted())
        qFatal("the dead share was never mounted");
    const Sample beside = timed();
    writeFile(control, "0"); // the share answers: the programs it held can end
    reap();
    ::umount2(QFile::encodeName(share).constData(), MNT_DETACH);
    fs.kill();
    fs.waitForFinished();
    for (double value : timed().values)
        without.values.push_back(value);
    reap();
    add(u"start-up to first paint beside a share that does not answer, against none"_s,
        beside.median(), u"ms"_s, without.median(), 0, 1.1);
#else
    Q_UNUSED(runs);
    Q_UNUSED(scratch);
    std::fprintf(stderr, "start-up beside a dead share: not measured, slowfs not built (FUSE)\n");
#endif
}

// A whole contour saved, from the window, into a folder of a share that takes two seconds for
// each request: the longest the window's thread goes without answering meanwhile, and the time
// until the save is confirmed. Past the deadline the window asks whether to wait on: the bench
// waits on, as a user whose share is slow would.
void saveIntoASlowShare(const QString& scratch)
{
#ifdef SLOWFS_PROGRAM
    char ours[64] = {};
    const QByteArray outer = qgetenv("VARNEL_OUTER_MOUNTS");
    if (outer.isEmpty() || ::readlink("/proc/self/ns/mnt", ours, sizeof ours - 1) < 0 ||
        outer == ours) {
        std::fprintf(stderr, "save into a slow share: not measured outside a mount namespace of "
                             "the bench's own (scripts/bench, as root)\n");
        return;
    }
    const QString start = scratch + u"/local"_s, backing = scratch + u"/fond-lent"_s,
                  share = scratch + u"/partage-lent"_s, control = scratch + u"/controle-lent"_s;
    for (const QString& folder : {start, backing, share})
        QDir().mkpath(folder);
    writeFile(start + u"/demi.dat"_s, halfContour1000());
    writeFile(control, "0");
    QProcess fs;
    fs.start(QStringLiteral(SLOWFS_PROGRAM),
             {backing, control, share, u"-o"_s, u"fsname=//serveur/lent,subtype=sshfs"_s});
    QElapsedTimer waited;
    waited.start();
    const auto mounted = [&share] {
        QFile table(u"/proc/self/mountinfo"_s);
        return table.open(QIODevice::ReadOnly) &&
               table.readAll().contains(' ' + QFile::encodeName(share) + ' ');
    };
    while (!mounted() && waited.elapsed() < 10000)
        QThread::msleep(10);
    if (!mounted())
        qFatal("the slow share was never mounted");
    {
        Recorder messages;
        window::Varnel_Entier w(window::Drives::fromSystem(start), &messages);
        w.show();
        const auto untilSettled = [&w] {
            while (w.waiting())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        untilSettled();
        ui(w).File_In->selectName(u"demi.dat"_s);
        ui(w).Bt_Charge->click();
        untilSettled();
        ui(w).Bt_Process->click();
        untilSettled();
        emit ui(w).Dir_Out->openRequested(share);
        untilSettled();
        if (ui(w).Dir_Out->path() != share)
            qFatal("the slow share's folder was not shown");
        writeFile(control, "2000");
        QElapsedTimer saved;
        saved.start();
        const double stall = longestStall([&] {
            ui(w).Bt_Sauve->click();
            untilSettled();
        });
        const double seconds = double(saved.elapsed()) / 1000;
        writeFile(control, "0");
        if (!QFile::exists(backing + u"/Varnel entier 120 x 48.dat"_s))
            qFatal("the save into the slow share wrote nothing");
        add(u"save into a share taking 2 s a request: longest stall"_s, stall, u"ms"_s, 0, 100, 0);
        add(u"  (information) the same save: time to its confirmation"_s, seconds, u"s"_s, 0, 0, 0);
    }
    ::umount2(QFile::encodeName(share).constData(), MNT_DETACH);
    fs.kill();
    fs.waitForFinished();
#else
    Q_UNUSED(scratch);
    std::fprintf(stderr, "save into a slow share: not measured, slowfs not built (FUSE)\n");
#endif
}

} // namespace

// The table of every row measured.
int report(int runs, int slowRuns, bool quick)
{
    std::printf("| what | median | reference (same run) | ratio | target | met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    bool allMet = true;
    for (const Row& row : rows) {
        const QString reference =
            row.reference > 0 ? QStringLiteral("%1 %2").arg(row.reference, 0, 'f', 3).arg(row.unit)
                              : u"—"_s;
        const QString ratio = row.reference > 0
                                  ? QStringLiteral("%1 ×").arg(row.value / row.reference, 0, 'f', 2)
                                  : u"—"_s;
        std::printf("| %s | %.3f %s | %s | %s | %s | %s |\n", qPrintable(row.what), row.value,
                    qPrintable(row.unit), qPrintable(reference), qPrintable(ratio),
                    qPrintable(row.target), row.met ? "yes" : "NO");
        allMet = allMet && row.met;
    }
    std::printf("\n%d runs per row (%d for the folders and start-up)%s.\n", runs, slowRuns,
                quick ? ", quick mode: figures are not meaningful" : "");
    return 0;
}

int main(int argc, char* argv[])
{
    // --quick: each measure once; --lot: the batch alone.
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    const bool batchOnly = argc > 1 && QByteArray(argv[1]) == "--lot";
    const int runs = quick ? 1 : 51;
    const int slowRuns = quick ? 1 : 11;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // In memory where the system has it, so that the disk's own speed is not what is measured.
    QTemporaryDir dir(QDir(u"/dev/shm"_s).exists() ? u"/dev/shm/varnel-bench-XXXXXX"_s
                                                   : QDir::tempPath() + u"/varnel-bench-XXXXXX"_s);
    const QString in = dir.filePath(u"demi1000.dat"_s);
    writeFile(in, halfContour1000());

    // The data path.
    {
        const auto [path, floor] = sideBySide(
            runs, [&] { dataPath(in, dir.path()); },
            [&] { floorPath(in, dir.filePath(u"plancher.dat"_s)); });
        add(u"data path, 1000 points → 1991"_s, path.median(), u"ms"_s, floor.median(), 1.0, 2.0);
    }

    // Many files converted without a window.
    batch(slowRuns, quick, dir.path());
    {
        // A folder on the disk that holds the build, beside the timing programs.
        QTemporaryDir disk(QCoreApplication::applicationDirPath() + u"/varnel-bench-XXXXXX"_s);
        batchOnTheDisk(slowRuns, dir.path(), disk.path());
        batchOnMedia(quick ? 1 : 3, quick, disk.path());
    }
    if (batchOnly)
        return report(runs, slowRuns, quick);

    // The command handlers, each with the window painted again.
    Recorder messages;
    window::Varnel_Entier w(window::Drives::fromSystem(dir.path()), &messages);
    w.show();
    QCoreApplication::processEvents();
    ui(w).File_In->selectName(u"demi1000.dat"_s);
    add(u"Bt_Charge_Click (999 blue segments)"_s,
        alone(runs,
              [&] {
                  ui(w).Bt_Charge->click();
                  w.repaint();
              })
            .median(),
        u"ms"_s, 0, 16, 0);
    add(u"Bt_Process_Click (1990 red segments)"_s,
        alone(runs,
              [&] {
                  ui(w).Bt_Process->click();
                  w.repaint();
              })
            .median(),
        u"ms"_s, 0, 16, 0);
    const auto untilSettled = [&w] {
        while (w.waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    add(u"Bt_Sauve_Click"_s,
        alone(runs,
              [&] {
                  ui(w).Bt_Sauve->click();
                  untilSettled();
              })
            .median(),
        u"ms"_s, 0, 16, 0);

    // The lists on full folders.
    QDir(dir.path()).mkdir(u"fichiers"_s);
    const QString files = dir.filePath(u"fichiers"_s);
    for (int i = 0; i < 100000; ++i) {
        QFile file(QStringLiteral("%1/f%2.%3")
                       .arg(files)
                       .arg(i, 6, 10, QChar(u'0'))
                       .arg(i % 10 ? u"txt" : u"dat"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(file.fileName()));
    }
    // Into a folder, until the lists show it.
    const auto enter = [&](const QString& folder) {
        emit ui(w).Dir_In->openRequested(folder);
        untilSettled();
    };
    {
        const auto [list, bare] = sideBySide(
            slowRuns,
            [&] {
                enter(files);
                enter(dir.path());
            },
            [&] {
                QDir(files).entryList({u"*.dat"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
            });
        add(u"File_In on 100 000 files (10 000 .dat), in and out"_s, list.median(), u"ms"_s,
            bare.median(), 250, 2.0);
        Sample stalls;
        for (int i = 0; i < slowRuns; ++i) {
            stalls.values.push_back(longestStall([&] { enter(files); }));
            enter(dir.path());
        }
        add(u"longest stall entering a folder of 100 000 entries"_s, stalls.median(), u"ms"_s, 0,
            100, 0);
    }
    QDir(dir.path()).mkdir(u"dossiers"_s);
    const QString folders = dir.filePath(u"dossiers"_s);
    for (int i = 0; i < 10000; ++i)
        QDir(folders).mkdir(QStringLiteral("d%1").arg(i, 5, 10, QChar(u'0')));
    add(u"Dir_In on 10 000 subfolders"_s,
        alone(slowRuns,
              [&] {
                  enter(folders);
                  enter(dir.path());
              }).median() /
            2,
        u"ms"_s, 0, 250, 0);

    // Start-up, offscreen and, where there is a display, on it.
    startUp(slowRuns, "offscreen", u"offscreen"_s, dir.path());
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        startUp(slowRuns, "xcb", u"Xvfb"_s, dir.path());
    QDir(dir.path()).mkdir(u"seul"_s);
    writeFile(dir.filePath(u"seul/demi.dat"_s), halfContour1000());
    startUpInAFullFolder(slowRuns, files, dir.filePath(u"seul"_s), dir.path());
    startUpBesideADeadShare(slowRuns, dir.path());
    saveIntoASlowShare(dir.path());

    return report(runs, slowRuns, quick);
}
