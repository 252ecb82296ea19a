// Throughput and peak memory of spectrumscope-report on generated recordings, the evidence
// report's time and memory beside its budget and beside the csv command's time, and verify's
// rate beside sha256sum's and cat's on the same file. Everything runs on one core.
#include "GeneratedRecording.h"

#include "recordings/RecordingMeta.h"
#include "recordings/SidecarFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr double TargetMBps = 100.0;
constexpr int Repeats = 3;
// A week at the real radio's pace, and what the evidence report may take for it.
constexpr int WeekPasses = 1'200'000;
constexpr qint64 RealPaceMs = 504;
constexpr double HtmlTargetSeconds = 15.0;
constexpr double HtmlTargetRssMB = 200.0;

// A default-constructed value means failure: run() hands one back untouched when it cannot start
// or wait for the tool, so seconds and peakRssKb count only while ok is true.
struct Measurement {
    double seconds = 0;
    // Holds ru_maxrss, which Linux reports in kilobytes; main() divides by 1024 for its table.
    long peakRssKb = 0;
    bool ok = false;
};

// Runs a program once with standard output and standard error thrown away.
Measurement run(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> storage;
    storage << QFile::encodeName(program);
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
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
Measurement best(const QStringList &arguments, const QString &program = QStringLiteral(REPORT_TOOL_PATH))
{
    Measurement best;
    for (int i = 0; i < Repeats; ++i) {
        const Measurement m = run(program, arguments);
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
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 1 && arguments.front() == QLatin1String("--week"))
        arguments = {QStringLiteral("--passes"), QString::number(WeekPasses)};
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--passes"))
            passes = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--small-passes"))
            smallPasses = arguments[i + 1].toInt();
    }
    if (passes < 1 || smallPasses < 1 || arguments.size() % 2 != 0) {
        std::fputs("Usage: report-bench [--week | --passes N] [--small-passes M]\n", stderr);
        return 2;
    }
    // One core for the bench and the programs it starts, as the budget is set.
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    CPU_SET(size_t(std::max(0, sched_getcpu())), &oneCore);
    const bool pinned = sched_setaffinity(0, sizeof(oneCore), &oneCore) == 0;

    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.dat"));
    const QString small = dir.filePath(QStringLiteral("small.dat"));
    const QString png = dir.filePath(QStringLiteral("waterfall.png"));
    const QString html = dir.filePath(QStringLiteral("report.html"));
    if (!dir.isValid() || !writeGeneratedRecording(large, passes, RealPaceMs)
        || !writeGeneratedRecording(small, smallPasses, RealPaceMs)) {
        std::fputs("report-bench: cannot write the recordings\n", stderr);
        return 1;
    }
    // The large recording's account, with its checksum, as the scan leaves it at the save.
    RecordingMetaWriter account(sidecarPaths(large).meta, {});
    if (!account.complete(large).isEmpty()) {
        std::fputs("report-bench: cannot write the recording's account\n", stderr);
        return 1;
    }
    const double largeMB = double(QFile(large).size()) / 1e6;
    std::printf(
        "spectrumscope-report on %d passes (%.1f MB, a pass every %lld ms), output to /dev/null (waterfall:\n"
        "a temporary PNG, html: a temporary file); fastest of %d runs, recording in the page cache, %s;\n"
        "ratio to the 100 MB/s target. Peak RSS also for %d passes.\n\n",
        passes, largeMB, static_cast<long long>(RealPaceMs), Repeats, pinned ? "on one core" : "on any core",
        smallPasses);
    std::printf("%-10s %10s %10s %18s %18s\n", "command", "MB/s", "ratio", "RSS large (MB)",
                "RSS small (MB)");

    int failures = 0;
    std::map<QString, Measurement> onLargeOf;
    for (const char *command : {"csv", "rtl-power", "waterfall", "occupancy", "html", "verify"}) {
        auto argumentsFor = [&](const QString &recording) {
            QStringList list{QString::fromLatin1(command), recording};
            if (QLatin1String(command) == QLatin1String("waterfall"))
                list << QStringLiteral("-o") << png;
            if (QLatin1String(command) == QLatin1String("html"))
                list << QStringLiteral("-o") << html;
            return list;
        };
        const Measurement onLarge = best(argumentsFor(large));
        // The small recording has no account: verify has nothing to compare it with.
        const Measurement onSmall =
            QLatin1String(command) == QLatin1String("verify") ? onLarge : best(argumentsFor(small));
        if (!onLarge.ok || !onSmall.ok) {
            std::printf("%-10s failed\n", command);
            ++failures;
            continue;
        }
        onLargeOf[QString::fromLatin1(command)] = onLarge;
        const double mbps = largeMB / onLarge.seconds;
        std::printf("%-10s %10.1f %10.2f %18.1f %18.1f\n", command, mbps, mbps / TargetMBps,
                    double(onLarge.peakRssKb) / 1024.0, double(onSmall.peakRssKb) / 1024.0);
    }
    if (failures > 0)
        return 1;

    // The evidence report against its budget for a week, scaled to the passes generated.
    const Measurement &report = onLargeOf[QStringLiteral("html")];
    const double targetSeconds = HtmlTargetSeconds * passes / WeekPasses;
    const double rssMB = double(report.peakRssKb) / 1024.0;
    std::printf("\nhtml report: %.2f s (target %.2f s, %.0f s for a week of %d passes; ratio %.2f), peak RSS "
                "%.1f MB (target %.0f MB; ratio %.2f); csv of the same file %.2f s\n",
                report.seconds, targetSeconds, HtmlTargetSeconds, WeekPasses, report.seconds / targetSeconds,
                rssMB, HtmlTargetRssMB, rssMB / HtmlTargetRssMB, onLargeOf[QStringLiteral("csv")].seconds);

    // verify beside the programs that read the same bytes.
    const Measurement sha256sum = best({large}, QStringLiteral("sha256sum"));
    const Measurement cat = best({large}, QStringLiteral("cat"));
    if (!sha256sum.ok || !cat.ok) {
        std::puts("sha256sum or cat failed");
        return 1;
    }
    const double verifyMBps = largeMB / onLargeOf[QStringLiteral("verify")].seconds;
    std::printf("verify: %.0f MB/s; sha256sum %.0f MB/s (ratio %.2f); cat %.0f MB/s (ratio %.2f)\n",
                verifyMBps, largeMB / sha256sum.seconds, verifyMBps / (largeMB / sha256sum.seconds),
                largeMB / cat.seconds, verifyMBps / (largeMB / cat.seconds));
    return 0;
}
