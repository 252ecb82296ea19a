// What the alarms cost the scan: the mask's evaluation per reading on its own, beside its
// budget of 1 us; and how soon an alarm's begin is on disk and its hook has run, beside the time
// of a pass.
#include "alarms/AlarmHook.h"
#include "alarms/AlarmWatcher.h"
#include "alarms/MaskFile.h"
#include "recordings/EventLineAppender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double TargetNanosecondsPerReading = 1000.0;
// A pass of the 128 steps 902.2-927.6 MHz at 115200 bit/s takes about half a second.
constexpr double PassMilliseconds = 500.0;
constexpr int Passes = 200'000;
constexpr int MeasuredSteps = 128;
constexpr int FirstMeasuredStep = 32;
constexpr int HookRuns = 40;

using Clock = std::chrono::steady_clock;

// A mask as one made from a recording: a point at every step, and a group's level of its own.
LimitMask benchMask()
{
    QByteArray text = "group Grp5 -95\n";
    for (int step = 0; step < Band::StepCount; ++step)
        text += Band::stepMHzText(step) + ' ' + QByteArray::number(-88 - step % 7) + '\n';
    return *parseLimitMask(text, QStringLiteral("bench.mask")).mask;
}

struct EvaluationFigures {
    double nanosecondsPerReading = 0;
    double passNanoseconds = 0;
    qint64 events = 0;
};

// Readings of a noisy band with a carrier that comes and goes, so alarms begin and end.
EvaluationFigures measureEvaluation()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(92, 112);
    std::vector<uint8_t> levels(static_cast<size_t>(MeasuredSteps) * 1024);
    for (size_t index = 0; index < levels.size(); ++index) {
        const size_t pass = index / MeasuredSteps;
        const bool carrier = index % MeasuredSteps == 40 && pass % 64 < 20;
        levels[index] = static_cast<uint8_t>(carrier ? 70 : noise(random));
    }
    AlarmWatcher watcher(benchMask());
    Clock::duration readings{}, passEnds{};
    EvaluationFigures figures;
    for (int pass = 1; pass <= Passes; ++pass) {
        const uint8_t *row = levels.data() + static_cast<size_t>(pass % 1024) * MeasuredSteps;
        const auto start = Clock::now();
        for (int step = 0; step < MeasuredSteps; ++step)
            watcher.addReading(FirstMeasuredStep + step, row[step]);
        const auto read = Clock::now();
        figures.events += static_cast<qint64>(watcher.completePass(pass, std::nullopt).size());
        passEnds += Clock::now() - read;
        readings += read - start;
    }
    const double readingCount = double(Passes) * MeasuredSteps;
    figures.nanosecondsPerReading = std::chrono::duration<double, std::nano>(readings).count() / readingCount;
    figures.passNanoseconds = std::chrono::duration<double, std::nano>(passEnds).count() / Passes;
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// From the end of the pass that begins an alarm: its line appended and synced, and its hook run
// (a program that does nothing) to its end, which its start comes before.
bool measureDelays(double *appendMs, double *hookMs)
{
    // On a disk, as the recordings are, not on a tmpfs.
    QTemporaryDir directory(QStringLiteral(BENCH_WORK_DIRECTORY "/alarm-bench-XXXXXX"));
    if (!directory.isValid())
        return false;
    EventLineAppender appender(directory.filePath(QStringLiteral("bench.events.jsonl")));
    AlarmHook hook({QStringLiteral("/bin/true")}, ProgramTime());
    std::vector<double> appends, hooks;
    bool hookEnded = false;
    QObject::connect(&hook, &AlarmHook::reported, [&] { hookEnded = true; });
    QObject::connect(&hook, &AlarmHook::problem, [&] { hookEnded = true; });
    const std::array<uint8_t, Band::StepCount> quiet = [] {
        std::array<uint8_t, Band::StepCount> levels{};
        levels.fill(110);
        return levels;
    }();
    std::array<uint8_t, Band::StepCount> carrier = quiet;
    carrier[71] = 60;
    for (int run = 0; run < HookRuns; ++run) {
        AlarmWatcher watcher(benchMask());
        watcher.addPass(carrier, 1, std::nullopt);
        for (int step = 0; step < Band::StepCount; ++step)
            watcher.addReading(step, carrier[static_cast<size_t>(step)]);
        QElapsedTimer since;
        since.start();
        const std::vector<AlarmEvent> events = watcher.completePass(2, QDateTime::currentDateTime());
        if (events.size() != 1)
            return false;
        hookEnded = false;
        if (!appender.append(alarmEventLine(events.front())).written)
            return false;
        appends.push_back(double(since.nsecsElapsed()) / 1e6);
        hook.run(alarmEventFields(events.front(), QStringLiteral("bench.dat")));
        while (!hookEnded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        hooks.push_back(double(since.nsecsElapsed()) / 1e6);
    }
    *appendMs = median(appends);
    *hookMs = median(hooks);
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const EvaluationFigures evaluation = measureEvaluation();
    std::printf(
        "mask evaluation: %.1f ns a reading (target %.0f ns, %.3f of it), over %d passes of %d steps, "
        "%lld events\n",
        evaluation.nanosecondsPerReading, TargetNanosecondsPerReading,
        evaluation.nanosecondsPerReading / TargetNanosecondsPerReading, Passes, MeasuredSteps,
        static_cast<long long>(evaluation.events));
    std::printf("end of a pass: %.0f ns (%.2f ns a reading of the pass)\n", evaluation.passNanoseconds,
                evaluation.passNanoseconds / MeasuredSteps);

    double appendMs = 0, hookMs = 0;
    if (!measureDelays(&appendMs, &hookMs)) {
        std::puts("alarm delays: could not be measured");
        return 1;
    }
    std::printf(
        "alarm begin on disk (appended and synced): %.2f ms after its pass, median of %d (target within "
        "a pass, %.0f ms: %.3f of it)\n",
        appendMs, HookRuns, PassMilliseconds, appendMs / PassMilliseconds);
    std::printf(
        "alarm hook run to its end: %.2f ms after its pass, median of %d (target started within a pass, "
        "%.0f ms: %.3f of it)\n",
        hookMs, HookRuns, PassMilliseconds, hookMs / PassMilliseconds);
    const bool met =
        evaluation.nanosecondsPerReading <= TargetNanosecondsPerReading && hookMs <= PassMilliseconds;
    return met ? 0 : 1;
}
