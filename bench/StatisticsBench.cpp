// The per-step level statistics of a week's recording: time and peak memory of one reading of
// it, beside the report's budget and beside the reading alone.
#include "GeneratedRecording.h"

#include "recordings/LevelStatistics.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A week at the real radio's pace, and what the report may take for it.
constexpr int WeekPasses = 1'200'000;
constexpr double TargetSeconds = 15.0;
constexpr double TargetRssMB = 200.0;
constexpr int Repeats = 3;

struct Measurement {
    double seconds = 0;
    double peakRssMB = 0;
    bool ok = false;
};

// In the child: one reading of the recording, with the statistics or without.
int measure(const char *mode, const char *path)
{
    RecordingReader reader;
    if (reader.open(QString::fromLocal8Bit(path)) != RecordingReader::OpenError::None)
        return 1;
    LevelStatistics statistics;
    std::vector<RecordSink *> sinks;
    if (std::strcmp(mode, "statistics") == 0)
        sinks.push_back(&statistics);
    const RunResult run = runRecording(reader, sinks);
    if (run.status != RunResult::Status::Done || run.records != reader.recordCount())
        return 1;
    // The figures are made, as a report makes them, inside the measured time.
    if (!sinks.empty() && statistics.percentileLevels(90)[40] == LevelStatistics::NoSamples)
        return 1;
    return 0;
}

// This program again, measuring in a process of its own so its peak RSS is the reading's.
Measurement runChild(const char *mode, const QString &path)
{
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return {};
    QByteArray file = QFile::encodeName(path);
    char measureFlag[] = "--measure";
    std::vector<char *> argv{self, measureFlag, const_cast<char *>(mode), file.data(), nullptr};
    Measurement measurement;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0)
        return measurement;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return measurement;
    measurement.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    measurement.peakRssMB = double(usage.ru_maxrss) / 1024.0;
    measurement.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measurement;
}

// The fastest of a few runs: the recording sits in the page cache after it is written.
Measurement best(const char *mode, const QString &path)
{
    Measurement best;
    for (int i = 0; i < Repeats; ++i) {
        const Measurement m = runChild(mode, path);
        if (!m.ok)
            return m;
        if (!best.ok || m.seconds < best.seconds)
            best.seconds = m.seconds;
        best.peakRssMB = std::max(best.peakRssMB, m.peakRssMB);
        best.ok = true;
    }
    return best;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], argv[3]);
    int passes = WeekPasses;
    if (argc == 3 && std::strcmp(argv[1], "--passes") == 0)
        passes = std::atoi(argv[2]);
    if (passes < 1 || (argc != 1 && argc != 3)) {
        std::fputs("Usage: statistics-bench [--passes N]\n", stderr);
        return 2;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.dat"));
    if (!dir.isValid() || !writeGeneratedRecording(path, passes)) {
        std::fputs("statistics-bench: cannot write the recording\n", stderr);
        return 1;
    }
    std::printf("Level statistics of %d passes (%.1f MB), recording in the page cache, fastest of %d runs,\n"
                "each in a process of its own; targets: the report's budget for a week.\n\n",
                passes, double(QFile(path).size()) / 1e6, Repeats);
    std::printf("%-12s %9s %8s %7s %12s %8s %7s\n", "reading", "seconds", "target", "ratio", "peak RSS MB",
                "target", "ratio");
    const Measurement alone = best("alone", path);
    const Measurement statistics = best("statistics", path);
    if (!alone.ok || !statistics.ok) {
        std::puts("a reading failed");
        return 1;
    }
    std::printf("%-12s %9.2f %8s %7s %12.1f %8s %7s\n", "alone", alone.seconds, "-", "-", alone.peakRssMB,
                "-", "-");
    std::printf("%-12s %9.2f %8.1f %7.2f %12.1f %8.0f %7.2f\n", "statistics", statistics.seconds,
                TargetSeconds, statistics.seconds / TargetSeconds, statistics.peakRssMB, TargetRssMB,
                statistics.peakRssMB / TargetRssMB);
    std::printf("\nthe statistics add %.2f s to the reading alone (%.2fx)\n",
                statistics.seconds - alone.seconds, statistics.seconds / alone.seconds);
    const bool met = statistics.seconds <= TargetSeconds && statistics.peakRssMB <= TargetRssMB;
    return met ? 0 : 1;
}
