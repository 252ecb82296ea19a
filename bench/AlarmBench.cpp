// What the alarms cost the scan: the mask's evaluation per reading on its own, beside its
// budget of 1 us; how soon an alarm's begin is on disk and its hook has run, beside the time of a
// pass; and the same through the built recorder scanning radio-sim on a paced line: from the
// radio's last reply of the pass that begins an alarm to its log line and to its hook's start,
// and the scan's pass rate while every hook hangs, beside the rate with hooks that end at once.
#include "RadioSimTiming.h"
#include "alarms/AlarmHook.h"
#include "alarms/AlarmWatcher.h"
#include "alarms/MaskFile.h"
#include "recordings/EventLineAppender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <time.h>
#include <vector>

namespace {

constexpr double TargetNanosecondsPerReading = 1000.0;
// A pass of the 128 steps 902.2-927.6 MHz at 115200 bit/s takes about half a second.
constexpr double PassMilliseconds = 500.0;
constexpr int Passes = 200'000;
constexpr int MeasuredSteps = 128;
constexpr int FirstMeasuredStep = 32;
constexpr int HookRuns = 40;
// The recorder's runs: a carrier in Grp 3 for three passes of every ten, an alarm beginning at
// the second of them.
constexpr int SurveyAlarms = 8;
constexpr int PassesPerAlarm = 10;
constexpr double RateShareTarget = 0.99;
constexpr const char *HookClockOption = "--hook-clock";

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

struct SurveyFigures {
    std::vector<double> logDelaysMs, hookDelaysMs, passMs;
    double passesPerSecond = 0;
};

// The built recorder with a flat mask on a paced radio-sim of its own, for the passes given;
// `hook` runs for each event.
std::optional<SurveyFigures> recordSurvey(const QStringList &hook, const QString &hookClock)
{
    QTemporaryDir work(QStringLiteral(BENCH_WORK_DIRECTORY "/alarm-survey-XXXXXX"));
    const QString link = work.filePath(QStringLiteral("radio"));
    const QString timing = work.filePath(QStringLiteral("timing"));
    const QString mask = work.filePath(QStringLiteral("flat.mask"));
    QFile maskFile(mask);
    if (!work.isValid() || !maskFile.open(QIODevice::WriteOnly) || maskFile.write("910 -90\n") < 0)
        return std::nullopt;
    maskFile.close();
    QStringList radioOptions{"--link", link, "--line-rate", "115200", "--timing", timing};
    for (int alarm = 0; alarm < SurveyAlarms; ++alarm) {
        const int first = 5 + alarm * PassesPerAlarm;
        radioOptions << "--signal" << QStringLiteral("910.0:-60@%1-%2p").arg(first).arg(first + 2);
    }
    QProcess radio;
    radio.setStandardOutputFile(QProcess::nullDevice());
    radio.start(QStringLiteral(RADIO_SIM_PROGRAM), radioOptions);
    QElapsedTimer waited;
    waited.start();
    while (radio.waitForStarted() && !QFileInfo::exists(link) && waited.elapsed() < 10000)
        QThread::msleep(10);

    // Each line of the log, as it came.
    QProcess recorder;
    std::vector<std::pair<double, QByteArray>> lines;
    QByteArray pending;
    QObject::connect(&recorder, &QProcess::readyReadStandardError, [&] {
        const double now = monotonicSeconds();
        pending += recorder.readAllStandardError();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            lines.emplace_back(now, pending.left(end));
    });
    QEventLoop loop;
    QObject::connect(&recorder, &QProcess::finished, &loop, &QEventLoop::quit);
    recorder.start(QStringLiteral(RECORDER_PROGRAM),
                   QStringList{"--device", link, "--speed", "115200", "--data",
                               work.filePath(QStringLiteral("data")), "--passes",
                               QString::number(SurveyAlarms * PassesPerAlarm), "--mask", mask, "--on-alarm"}
                       + hook);
    loop.exec();
    radio.terminate();
    radio.waitForFinished();

    const std::vector<double> replies = replyTimes(timing);
    const auto passEnd = [&](qint64 pass) {
        const qint64 request = pass * MeasuredSteps;
        return request >= 1 && request <= qint64(replies.size()) ? replies[size_t(request - 1)]
                                                                 : std::nan("");
    };
    SurveyFigures figures;
    static const QRegularExpression begins(
        QStringLiteral("alarm in Grp 3 begins: .*\\(passes \\d+-(\\d+)\\)"));
    std::vector<qint64> beginPasses;
    for (const auto &[arrived, line] : lines) {
        const QRegularExpressionMatch match = begins.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        beginPasses.push_back(match.captured(1).toLongLong());
        figures.logDelaysMs.push_back((arrived - passEnd(beginPasses.back())) * 1000.0);
    }
    if (!hookClock.isEmpty()) {
        const QList<QByteArray> started = contents(hookClock).split('\n');
        for (size_t i = 0; i < beginPasses.size(); ++i) {
            const QByteArray entry = started.value(qsizetype(2 * i));
            if (entry.startsWith("alarm-begin "))
                figures.hookDelaysMs.push_back((entry.mid(12).toDouble() - passEnd(beginPasses[i])) * 1000.0);
        }
    }
    const qint64 passes = qint64(replies.size()) / MeasuredSteps;
    for (qint64 pass = 2; pass <= passes; ++pass)
        figures.passMs.push_back((passEnd(pass) - passEnd(pass - 1)) * 1000.0);
    if (passes >= 2)
        figures.passesPerSecond = double(passes - 1) / (passEnd(passes) - passEnd(1));
    return figures;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Run as the survey's hook: when this event's hook started, on the monotonic clock.
    if (argc == 3 && std::string_view(argv[1]) == HookClockOption) {
        FILE *clock = std::fopen(argv[2], "a");
        if (!clock)
            return 1;
        const char *event = std::getenv("SPECTRUMSCOPE_EVENT");
        std::fprintf(clock, "%s %.6f\n", event ? event : "", monotonicSeconds());
        return std::fclose(clock) == 0 ? 0 : 1;
    }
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

    // The recorder: hooks that end at once, then hooks that hang until they are ended.
    QTemporaryDir clockDirectory(QStringLiteral(BENCH_WORK_DIRECTORY "/alarm-hook-XXXXXX"));
    const QString hookClock = clockDirectory.filePath(QStringLiteral("clock"));
    const std::optional<SurveyFigures> quick = recordSurvey(
        {QCoreApplication::applicationFilePath(), QString::fromLatin1(HookClockOption), hookClock},
        hookClock);
    const std::optional<SurveyFigures> hanging = recordSurvey({QStringLiteral("/bin/sleep"), "3600"}, {});
    if (!quick || !hanging || quick->logDelaysMs.empty() || quick->hookDelaysMs.empty()) {
        std::puts("the recorder's alarms: could not be measured");
        return 1;
    }
    const double passMs = median(quick->passMs);
    const double logMs = median(quick->logDelaysMs), hookStartMs = median(quick->hookDelaysMs);
    const double slowestMs =
        std::max(*std::max_element(quick->logDelaysMs.begin(), quick->logDelaysMs.end()),
                 *std::max_element(quick->hookDelaysMs.begin(), quick->hookDelaysMs.end()));
    std::printf("the recorder on a paced line (115200 bit/s), %zu alarm begins, a pass %.0f ms (median):\n",
                quick->logDelaysMs.size(), passMs);
    std::printf(
        "  the radio's last reply of the K-th pass to the begin's log line: median %.2f ms, slowest %.2f "
        "(target within a pass: %.3f of it)\n",
        logMs, *std::max_element(quick->logDelaysMs.begin(), quick->logDelaysMs.end()), logMs / passMs);
    std::printf(
        "  ... to its hook's start: median %.2f ms, slowest %.2f (target within a pass: %.3f of it)\n",
        hookStartMs, *std::max_element(quick->hookDelaysMs.begin(), quick->hookDelaysMs.end()),
        hookStartMs / passMs);
    const double rateShare = hanging->passesPerSecond / quick->passesPerSecond;
    std::printf(
        "  the scan while every hook hangs: %.3f passes a second beside %.3f with hooks that end at once "
        "(%.3f of it, target at least %.2f)\n",
        hanging->passesPerSecond, quick->passesPerSecond, rateShare, RateShareTarget);
    const bool met = evaluation.nanosecondsPerReading <= TargetNanosecondsPerReading
                     && hookMs <= PassMilliseconds && slowestMs <= passMs && rateShare >= RateShareTarget;
    return met ? 0 : 1;
}
