// recorder-soak-bench SECONDS: spectrumscope-record left alone with the paced
// radio going through every fault of the soak, for as long as asked, its
// resident memory sampled every ten seconds. The figure is the slope of the
// resident memory after the first ten minutes (a quarter of a shorter run),
// against a target of 1 kB a minute: 10 MB a week.

#include "RadioSimProcess.h"
#include "SoakChecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Also the overrun of a run: the loop waits this long before looking at the time again, and the
// first sample comes after one such wait.
constexpr int SampleEveryMs = 10000;
constexpr qint64 SettleSeconds = 600;
constexpr double TargetKbPerMinute = 1.0;
constexpr int EndWaitMs = 30000;

// One reading of the recorder's memory. The time is kept in minutes so that the slope comes out in
// kB per minute without conversion.
struct Sample {
    double minutes = 0;
    qint64 residentKb = 0;
    qint64 anonymousKb = 0;
};

// The least-squares slope of a quantity over the samples, per minute.
double slopePerMinute(const std::vector<Sample> &samples, qint64 Sample::*field)
{
    // The sums of the closed-form line fit. Samples of 100, 102 and 104 kB at minutes 0, 1 and 2
    // give n = 3, t = 3, y = 306, tt = 5, ty = 310: (930 - 918) / (15 - 9) = 2 kB a minute.
    const double n = double(samples.size());
    double t = 0, y = 0, tt = 0, ty = 0;
    for (const Sample &sample : samples) {
        const double value = double(sample.*field);
        t += sample.minutes;
        y += value;
        tt += sample.minutes * sample.minutes;
        ty += sample.minutes * value;
    }
    // Zero for a single sample or samples all taken at one moment, where no line is defined; the
    // slope is then given as 0 instead of dividing by zero.
    const double spread = n * tt - t * t;
    return spread > 0 ? (n * ty - t * y) / spread : 0;
}

// The clock runs from the start of the measured loop: 90000 ms elapsed becomes minute 1.5. Gives
// nothing when the memory cannot be read.
std::optional<Sample> sampleOf(qint64 pid, const QElapsedTimer &clock)
{
    const std::optional<Soak::ProcessMemory> memory = Soak::processMemory(pid);
    if (!memory)
        return std::nullopt;
    return Sample{double(clock.elapsed()) / 60000.0, memory->residentKb, memory->anonymousKb};
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    bool ok = false;
    // ok stays false when the argument count is wrong, so a missing number and a malformed one
    // both end in the usage line.
    const qint64 seconds = argc == 2 ? QByteArray(argv[1]).toLongLong(&ok) : 0;
    if (!ok || seconds <= 0) {
        std::fprintf(stderr, "usage: recorder-soak-bench SECONDS\n");
        return 2;
    }
    // 3600 s settles for 600 s, 1200 s for 300 s. At 2400 s both branches give 600, so there is no
    // jump between them.
    const qint64 settleSeconds = seconds >= 4 * SettleSeconds ? SettleSeconds : seconds / 4;

    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("radio"));
    const QString data = dir.filePath(QStringLiteral("data"));
    // The levels the recordings are checked against at the end. They are needed before the radio
    // starts: without them the condition below stops short of starting it.
    const std::optional<Soak::StepMagnitudes> levels =
        Soak::magnitudesOf(RadioSimProcess::stepLevels(Soak::LevelOptions));
    RadioSimProcess radio;
    if (!dir.isValid() || !levels || !radio.start(Soak::faultOptions(link))) {
        std::fprintf(stderr, "recorder soak: radio-sim did not start\n");
        return 1;
    }
    QProcess recorder;
    // Ended with the bench, however the bench ends, its scan saved.
    const pid_t bench = ::getpid();
    // Runs in the child between fork and exec; the death signal set here stays in force once the
    // child has become the recorder.
    recorder.setChildProcessModifier([bench] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The bench may have died before prctl took effect, and then the signal would never come.
        // A parent other than the bench shows that, and the child leaves.
        if (::getppid() != bench)
            ::_exit(1);
    });
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.setStandardErrorFile(dir.filePath(QStringLiteral("log")));
    recorder.start(QStringLiteral(RECORDER_PATH),
                   {QStringLiteral("--device"), link, QStringLiteral("--data"), data});
    if (!recorder.waitForStarted()) {
        std::fprintf(stderr, "recorder soak: %s did not start\n", RECORDER_PATH);
        return 1;
    }
    std::printf("recorder soak: %lld s on the paced radio with every fault, the slope after %lld s\n",
                static_cast<long long>(seconds), static_cast<long long>(settleSeconds));
    // Into a file or a pipe the line would otherwise sit in the buffer for the whole run.
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    std::vector<Sample> settled;
    std::optional<Sample> first;
    while (clock.elapsed() < seconds * 1000 && recorder.state() == QProcess::Running) {
        // Events are run rather than the thread put to sleep, because QProcess learns through them
        // that its child has ended, and the loop's condition reads that state.
        Soak::runEventsFor(SampleEveryMs);
        const std::optional<Sample> sample = sampleOf(recorder.processId(), clock);
        // A failed reading is left out of the fit; the loop's condition decides whether to go on.
        if (!sample)
            continue;
        // Kept for the figure "at the start" in the report. It enters the slope only if the
        // settling time had already passed.
        if (!first)
            first = sample;
        if (sample->minutes * 60 >= double(settleSeconds))
            settled.push_back(*sample);
    }
    // Read before the bench asks the recorder to end, so that an early end can be told from a
    // requested one.
    const bool stillRunning = recorder.state() == QProcess::Running;
    ::kill(pid_t(recorder.processId()), SIGTERM);
    recorder.waitForFinished(EndWaitMs);
    // A crash leaves no meaningful exit code; -1 fails the comparison with 0 below.
    const int exitCode = recorder.exitStatus() == QProcess::NormalExit ? recorder.exitCode() : -1;

    // A date, a time and an optional _number. A .dat file with another name is neither checked nor
    // counted.
    static const QRegularExpression dated(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));
    qint64 records = 0;
    QStringList unsound;
    const QStringList recordings =
        QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name).filter(dated);
    for (const QString &name : recordings) {
        const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), *levels);
        // Records of an unsound recording are counted too; the verdict looks at the list of
        // unsound ones separately.
        records += check.records;
        if (!check.sound())
            unsound.append(name + QStringLiteral(": ") + check.problems.join(QStringLiteral("; ")));
    }
    const QMap<QString, int> faults = Soak::countByKind(radio.eventKinds());
    QStringList faultFigures;
    for (auto it = faults.begin(); it != faults.end(); ++it)
        faultFigures.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    std::printf("recorder soak: faults injected: %s\n", qPrintable(faultFigures.join(QStringLiteral(", "))));
    std::printf("recorder soak: passes recorded %lld in %lld recordings, %lld unsound; exit code %d%s\n",
                static_cast<long long>(records), static_cast<long long>(recordings.size()),
                static_cast<long long>(unsound.size()), exitCode,
                stillRunning ? "" : " (it ended by itself)");
    for (const QString &problem : std::as_const(unsound))
        std::printf("recorder soak: %s\n", qPrintable(problem));
    // A line needs two points, and the report below dereferences the first sample and both ends of
    // the settled ones.
    if (!first || settled.size() < 2) {
        std::printf("recorder soak: too few samples of the resident memory\n");
        return 1;
    }
    const double slope = slopePerMinute(settled, &Sample::residentKb);
    // Printed for comparison; the verdict uses the resident slope.
    const double anonymousSlope = slopePerMinute(settled, &Sample::anonymousKb);
    std::printf("recorder soak: resident %lld kB at the start, %lld kB after %lld s, %lld kB at the end "
                "(anonymous %lld, %lld, %lld kB)\n",
                static_cast<long long>(first->residentKb), static_cast<long long>(settled.front().residentKb),
                static_cast<long long>(settleSeconds), static_cast<long long>(settled.back().residentKb),
                static_cast<long long>(first->anonymousKb),
                static_cast<long long>(settled.front().anonymousKb),
                static_cast<long long>(settled.back().anonymousKb));
    std::printf("recorder soak: resident memory slope after %lld s: %.2f kB/min (target %.0f kB/min, %.2f of "
                "it); anonymous memory %.2f kB/min\n",
                static_cast<long long>(settleSeconds), slope, TargetKbPerMinute, slope / TargetKbPerMinute,
                anonymousSlope);
    // Without the test on records, a recorder that wrote nothing would pass, having no unsound
    // recording. A slope that is flat or falling meets the target.
    const bool sound = stillRunning && exitCode == 0 && unsound.isEmpty() && records > 0;
    return sound && slope <= TargetKbPerMinute ? 0 : 1;
}
