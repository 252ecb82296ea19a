// Throughput and peak memory of spectrumscope-report on generated recordings.
#include "GeneratedRecording.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr double TargetMBps = 100.0;
constexpr int Repeats = 3;

struct Measurement {
    double seconds = 0;
    long peakRssKb = 0;
    bool ok = false;
};

// Runs the tool once with standard output and standard error thrown away.
Measurement run(const QStringList &arguments)
{
    QList<QByteArray> storage;
    storage << QFile::encodeName(QStringLiteral(REPORT_TOOL_PATH));
    for (const QString &argument : arguments)
        storage << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Measurement measurement;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return measurement;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return measurement;
    measurement.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    measurement.peakRssKb = usage.ru_maxrss;
    measurement.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measurement;
}

// The fastest of a few runs: the recording sits in the page cache after the first.
Measurement best(const QStringList &arguments)
{
    Measurement best;
    for (int i = 0; i < Repeats; ++i) {
        const Measurement m = run(arguments);
        if (!m.ok)
            return m;
        if (!best.ok || m.seconds < best.seconds)
            best.seconds = m.seconds;
        best.peakRssKb = std::max(best.peakRssKb, m.peakRssKb);
        best.ok = true;
    }
    return best;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int passes = 100000, smallPasses = 10000;
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--passes"))
            passes = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--small-passes"))
            smallPasses = arguments[i + 1].toInt();
    }
    if (passes < 1 || smallPasses < 1 || arguments.size() % 2 != 0) {
        std::fputs("Usage: report-bench [--passes N] [--small-passes M]\n", stderr);
        return 2;
    }

    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.dat"));
    const QString small = dir.filePath(QStringLiteral("small.dat"));
    const QString png = dir.filePath(QStringLiteral("waterfall.png"));
    if (!dir.isValid() || !writeGeneratedRecording(large, passes)
        || !writeGeneratedRecording(small, smallPasses)) {
        std::fputs("report-bench: cannot write the recordings\n", stderr);
        return 1;
    }
    const double largeMB = double(QFile(large).size()) / 1e6;
    std::printf(
        "spectrumscope-report on %d passes (%.1f MB), output to /dev/null (waterfall: a temporary PNG);\n"
        "fastest of %d runs, recording in the page cache; ratio to the 100 MB/s target.\nPeak RSS also for "
        "%d passes.\n\n",
        passes, largeMB, Repeats, smallPasses);
    std::printf("%-10s %10s %10s %18s %18s\n", "command", "MB/s", "ratio", "RSS large (MB)",
                "RSS small (MB)");

    int failures = 0;
    for (const char *command : {"csv", "rtl-power", "waterfall", "occupancy"}) {
        auto argumentsFor = [&](const QString &recording) {
            QStringList list{QString::fromLatin1(command), recording};
            if (QLatin1String(command) == QLatin1String("waterfall"))
                list << QStringLiteral("-o") << png;
            return list;
        };
        const Measurement onLarge = best(argumentsFor(large));
        const Measurement onSmall = best(argumentsFor(small));
        if (!onLarge.ok || !onSmall.ok) {
            std::printf("%-10s failed\n", command);
            ++failures;
            continue;
        }
        const double mbps = largeMB / onLarge.seconds;
        std::printf("%-10s %10.1f %10.2f %18.1f %18.1f\n", command, mbps, mbps / TargetMBps,
                    double(onLarge.peakRssKb) / 1024.0, double(onSmall.peakRssKb) / 1024.0);
    }
    return failures == 0 ? 0 : 1;
}
