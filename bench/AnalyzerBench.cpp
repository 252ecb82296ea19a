// The analyzer window's figures: paint time, waterfall appends and loads, the min hold of any
// pass, the repaint after a zoom or a marker drag, the cost of a reading. Each beside its target.
#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerSource.h"
#include "analyzer/AnalyzerWindow.h"
#include "analyzer/AutoRange.h"
#include "analyzer/ChangeList.h"
#include "analyzer/PowerTable.h"
#include "analyzer/RecordingAnalysis.h"
#include "analyzer/WaterfallImage.h"
#include "recordings/RecordingReader.h"
#include "recordings/ScanRecord.h"
#include "recordings/Waterfall.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// These targets are upper limits. They are printed beside the measured figures for a reader to
// compare; missing one changes neither the course of the run nor the exit code.
constexpr double PaintTargetMs = 2.0;
// The frame with every trace, the reference and the measurements: beside these and today's.
constexpr double MeasuredFrameTargetMs = 2.0, MeasuredFrame95TargetMs = 3.0, MeasuredFrameRatio = 1.3;
constexpr double ReadingGrowthTargetUs = 1.0;
constexpr double LoadTargetS = 2.0;
constexpr double MinHoldTargetMs = 50.0;
constexpr double FrameTargetMs = 16.0;
constexpr double ReadingTargetUs = 5.0;
// The small recording has a tenth of the big one's passes, so the memory held after loading each
// shows whether it grows with the length of the recording.
constexpr int BigPasses = 1'000'000, SmallPasses = 100'000;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Prints one figure beside its target in fixed columns. The ratio is value over target, so for
// these upper limits anything above 1 is a miss: 3 ms against 2 ms prints 1.50.
void row(const char *what, double value, const char *unit, double target, const char *note = "")
{
    std::printf("%-44s %10.3f %-3s  target %8.3f %-3s  ratio %6.2f %s\n", what, value, unit, target, unit,
                value / target, note);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it gives the upper
// of the two middle values: index 150 of 300. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The index is rounded down and stays below the size for any list that isn't empty: 300 frames
// give index 285, with 14 slower frames above it.
double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 95 / 100];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The process's resident memory in kB, or 0 when it can't be read. Files under /proc report a size
// of 0, so the whole text is read at once and then split, rather than looped over until the end of
// the file.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// A long scan: a noise floor, carriers that come and go, the default span measured.
ScanRecord pass(int n)
{
    // Everything in a pass follows from its number, so the same n gives the same record in every
    // run and wherever it is asked for again. Passes lie 15 s apart.
    static const QDateTime start(QDate(2009, 10, 30), QTime(16, 48, 49));
    ScanRecord record;
    record.PassNumber = n;
    record.PassTime = formatPassTime(start.addSecs(qint64(n) * 15));
    quint32 seed = quint32(n) * 2654435761u;
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        // A linear congruential step in 32-bit unsigned arithmetic, where the wrap on overflow is
        // intended. It advances for steps outside the span as well, and the levels below are taken
        // from the high bits, which vary better than the low ones.
        seed = seed * 1664525u + 1013904223u;
        uint8_t level = OutsideLimitsMarker;
        if (step >= 32 && step < 160) {
            // Levels are dBm without the sign, so a smaller number is stronger: the floor lies at
            // 100 to 114. Steps 53, 96 and 129 carry 55 to 74 in every pass; steps 71 to 73 do so
            // in three passes of nine, such as 9, 10 and 11 but not 12 to 17.
            level = uint8_t(100 + (seed >> 24) % 15);
            if (step == 53 || step == 96 || step == 129 || (step > 70 && step < 74 && n % 9 < 3))
                level = uint8_t(55 + (seed >> 20) % 20);
        }
        record.LastLevels[size_t(step)] = level;
        // The peak is 3 dB stronger and the average 2 dB weaker than the last level. The marker is
        // passed on as it is, since arithmetic on it would turn an unmeasured step into an
        // ordinary level.
        record.PeakLevels[size_t(step)] = level == OutsideLimitsMarker ? level : uint8_t(level - 3);
        record.AverageLevels[size_t(step)] = level == OutsideLimitsMarker ? level : uint8_t(level + 2);
    }
    return record;
}

bool writeRecording(const QString &path, int passes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    for (int n = 1; n <= passes; ++n) {
        chunk += encodeScanRecord(pass(n));
        // Records are gathered into writes of about 8 MiB, so a million passes don't mean a
        // million calls. The test for the last pass writes the remainder, which is usually shorter
        // than a full chunk.
        if (chunk.size() >= (8 << 20) || n == passes) {
            if (file.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // flush hands Qt's buffer to the kernel and fdatasync puts it on the disk, in that order. The
    // cold load depends on this: the kernel doesn't drop dirty pages from its cache when advised
    // to.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

// Drops the file's pages from the page cache, so the next read comes from the disk.
bool dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // A length of 0 means up to the end of the file. posix_fadvise returns its error number
    // directly instead of setting errno, so 0 is success.
    const bool dropped = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// The warmest of a few loads of the whole recording on the follower's own thread, as the
// window loads it; or one load after the file left the page cache.
double loadSeconds(const QString &path, int repeats)
{
    // Starts above any real time so that the first round replaces it. The minimum is kept because
    // other load on the machine can only add to a round's time.
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        // A new follower for each round, so that no round finds the analysis of the one before.
        // Opening the file counts towards the time.
        RecordingFollower follower;
        const auto start = Clock::now();
        follower.open(path);
        // The load runs on another thread, so this one keeps processing its events until the
        // follower reports that it is done.
        while (follower.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        best = std::min(best, msSince(start) / 1000);
        // A load that gives no analysis, or one without passes, ends the measurement with -1, so a
        // negative time in the output means a failed load and not a fast one.
        if (!follower.analysis() || follower.analysis()->passes() == 0)
            return -1;
    }
    return best;
}

// The share of the load that the waterfall takes by itself: the same recording is run with the
// waterfall as the single consumer. Unlike loadSeconds, the clock starts after the file is opened.
// The better of two rounds counts.
double waterfallAloneSeconds(const QString &path)
{
    double best = 1e9;
    for (int i = 0; i < 2; ++i) {
        RecordingReader reader;
        reader.open(path);
        Waterfall waterfall(nullptr, {});
        const auto start = Clock::now();
        runRecording(reader, {&waterfall});
        best = std::min(best, msSince(start) / 1000);
    }
    return best;
}

class BenchSource : public AnalyzerSource {
public:
    Levels levels;
    BenchSource()
    {
        for (StepLevels *t : {&levels.last, &levels.peak})
            t->fill(OutsideLimitsMarker);
    }
    Levels traces() const override { return levels; }
    Limits frequencyLimits() const override { return {}; }
    GroupFlags groupsSelected() const override
    {
        GroupFlags flags;
        flags.fill(true);
        return flags;
    }
    LevelRange levelRange() const override { return {}; }
    AnalyzerColours colours() const override
    {
        return {QColor(160, 160, 160), Qt::black, Qt::red, Qt::blue, Qt::black};
    }
    QString recordingPath() const override { return {}; }
    qint64 passCount() const override { return 0; }
    qint64 shownPass() const override { return 0; }
};

// The traces of a generated pass, with the average given both in tenths and as whole levels. The
// reference traces are left at their defaults, so callers that want a reference must add it
// afterwards.
AnalyzerTraces tracesOf(int n)
{
    const ScanRecord record = pass(n);
    return {record.LastLevels, record.PeakLevels, tenthsOfLevels(record.AverageLevels), record.AverageLevels};
}

// Waits for the plot's next frame; the time from `start` until it is painted.
double untilPainted(AnalyzerPlot &plot, qint64 before, Clock::time_point start)
{
    // `before` must be read before the input is sent, or a frame painted while the input is
    // handled would go unnoticed. The loop has no time limit, so it relies on every input it is
    // used for leading to a repaint.
    while (plot.framesPainted() == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return msSince(start);
}

void benchPaint()
{
    AnalyzerPlot plot;
    plot.resize(1920, 1080);
    plot.setTraceSwitches({true, true, true, true});
    plot.setColours({QColor(160, 160, 160), Qt::black, Qt::red, Qt::blue, Qt::black});
    // The four markers sit on steps the generator measures: 96, 53 and 129 are its steady
    // carriers, and 150 is plain noise floor. The fourth one is dragged further down.
    Markers markers;
    markers.marker[0] = {true, 96, MarkerTracking::StrongestLast, false};
    markers.marker[1] = {true, 53, MarkerTracking::Off, true};
    markers.marker[2] = {true, 129, MarkerTracking::StrongestPeak, true};
    markers.marker[3] = {true, 150, MarkerTracking::Off, false};
    plot.setMarkers(markers);
    Waterfall waterfall(nullptr, {});
    for (int n = 1; n <= 5000; ++n)
        waterfall.add(pass(n), {n, parseWallClock(pass(n).PassTime)});
    plot.setWaterfall(&waterfall);
    plot.setShownPass(2500);
    plot.show();
    QCoreApplication::processEvents();

    // A frame of new traces: the kept layers composed, traces and markers drawn on them. Today's
    // frame, and the frame with the reference, its maximum, the notes, a noise marker and the
    // measurements the window makes with it, in turns so the machine's load weighs on both alike.
    QImage target(plot.size(), QImage::Format_RGB32);
    // Without this first render, the cost of building the layers would fall on the first frames of
    // the loop.
    plot.render(&target);  // the kept layers made once
    const ScanRecord referencePass = pass(7);
    Markers measuredMarkers = markers;
    measuredMarkers.marker[3].noise = true;
    std::vector<double> frames, measuredFrames;
    size_t figures = 0;
    for (int i = 0; i < 600; ++i) {
        // Even turns draw today's frame and odd turns the measured one, which gives 300 of each.
        const bool measured = i % 2 == 1;
        TraceSwitches switches{true, true, true, true};
        switches.reference = measured;
        plot.setTraceSwitches(switches);
        plot.setMarkers(measured ? measuredMarkers : markers);
        plot.setNotes(measured ? QStringList{QStringLiteral("level offset +2.5 dB"),
                                             QStringLiteral("Peak: max hold decaying 2 dB/s"),
                                             QStringLiteral("Average: average of the last 10 passes")}
                               : QStringList{});
        // Both turns of a pair draw the same passes, so they differ in the extras and not in the
        // data: turns 10 and 11 both start from pass 6 and time pass 7.
        AnalyzerTraces traces = tracesOf(i / 2 + 1);
        if (measured) {
            traces.reference = referencePass.LastLevels;
            traces.referenceMax = referencePass.PeakLevels;
        }
        plot.setTraces(traces);
        // Not timed. The switches, markers and notes differ from the previous turn, and rebuilding
        // what depends on them here keeps that cost out of the frame measured below.
        plot.render(&target);  // the layers the switches changed
        // The next pass's traces give the timed render something new to draw. They arrive without
        // a reference, so the measured turn puts it back before the clock starts.
        plot.setTraces(tracesOf(i / 2 + 2));
        if (measured) {
            traces = plot.traces();
            traces.reference = referencePass.LastLevels;
            traces.referenceMax = referencePass.PeakLevels;
            plot.setTraces(traces);
        }
        const auto start = Clock::now();
        plot.render(&target);
        if (measured) {
            const AnalyzerTraces &shown = plot.traces();
            const FrequencyView &view = plot.view();
            // The floor and the changes are computed over the steps in view, so their cost follows
            // the zoom; here the whole band is shown.
            const StepRange steps{Zoom::firstShownStep(view), Zoom::lastShownStep(view)};
            const auto peaks = findPeaks(shown.last);
            const auto power = powerRows(shown, plot.markers(), view);
            const auto changes = levelChanges(shown.last, shown.reference, DefaultChangeThresholdDb, steps);
            // The stored level is negated to give dBm. Step 96 is a steady carrier whose peak lies
            // between 52 and 71, so the range spans from the noise floor up to a signal of -52 to
            // -71 dBm.
            const auto range = autoLevelRange(noiseFloorDbm(shown.last, steps), -double(shown.peak[96]));
            // Adding up the results gives the measurements a use, and the sum is printed with the
            // slowest frames. The clock is read after this, so a measured frame includes the
            // analysis and not just the painting.
            figures += peaks.size() + power.size() + changes.size() + (range ? 1 : 0);
        }
        (measured ? measuredFrames : frames).push_back(msSince(start));
    }
    plot.setTraceSwitches({true, true, true, true});
    plot.setMarkers(markers);
    plot.setNotes({});
    std::printf("%-44s %10s %10s  %s\n", "a frame at 1920x1080", "today", "measured", "targets");
    std::printf("%-44s %7.3f ms %7.3f ms  %.1f ms, ratio %.2f (at most %.1f)\n", "  median", median(frames),
                median(measuredFrames), MeasuredFrameTargetMs, median(measuredFrames) / median(frames),
                MeasuredFrameRatio);
    std::printf("%-44s %7.3f ms %7.3f ms  %.1f ms\n", "  95th percentile", percentile95(frames),
                percentile95(measuredFrames), MeasuredFrame95TargetMs);
    std::printf("%-44s %7.3f ms %7.3f ms  (%zu peaks, power rows and changes measured)\n", "  slowest",
                maximum(frames), maximum(measuredFrames), figures);
    row("paint a frame at 1920x1080 (median)", median(frames), "ms", PaintTargetMs);
    row("the measured frame (median)", median(measuredFrames), "ms", MeasuredFrameTargetMs);
    row("the measured frame (95th percentile)", percentile95(measuredFrames), "ms", MeasuredFrame95TargetMs);
    // The value here is itself a ratio, so the last column is a ratio of ratios: 1.17 times
    // today's frame against the limit of 1.3 prints 0.90.
    row("the measured frame to today's (median)", median(measuredFrames) / median(frames), "",
        MeasuredFrameRatio);

    // Zoom and marker drags as the user makes them, a wheel notch or a mouse move every 5 ms: the
    // time from each input to the frame that shows it.
    std::vector<double> zoomLatency, dragLatency;
    const QRect spectrum = plot.scene().layout.spectrum;
    for (int i = 0; i < 120; ++i) {
        // Moves the pointer over a 1200 pixel stretch of the spectrum, so the zooms centre on
        // different frequencies: turn 0 is at 200 pixels from the left edge, turn 1 at 237, and
        // turn 33 wraps round to 221.
        const QPoint at(spectrum.left() + 200 + (i * 37) % 1200, spectrum.center().y());
        const qint64 before = plot.framesPainted();
        const auto start = Clock::now();
        // 120 is one notch of a wheel. The direction alternates so that the view goes in and out
        // instead of running to one end of its zoom range, where further notches would change
        // nothing.
        QWheelEvent wheel(at, plot.mapToGlobal(at), {}, QPoint(0, i % 2 ? 120 : -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &wheel);
        zoomLatency.push_back(untilPainted(plot, before, start));
        // The pause comes after the frame and is not part of the latency. Events are processed
        // during it, so work left over from this input doesn't weigh on the next.
        const auto wait = Clock::now();
        while (msSince(wait) < 5)
            QCoreApplication::processEvents();
    }
    // The wheel leaves the view somewhere inside the band. The drag needs its steps, 100 to 179,
    // on screen for xOfStep to give positions a mouse could reach.
    plot.setView(FrequencyView::fullBand());
    Markers still = plot.markers();
    // A tracking marker would follow the signal; with tracking off, the drag alone decides where
    // it stands.
    still.marker[3].tracking = MarkerTracking::Off;
    plot.setMarkers(still);
    QCoreApplication::processEvents();
    // The press must land on the fourth marker, which stands at step 150, for the moves after it
    // to count as a drag.
    QPoint at(int(plot.scene().xOfStep(150)), spectrum.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, plot.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&plot, &press);
    for (int i = 0; i < 120; ++i) {
        // Successive targets are 7 steps apart, or 73 where the sequence wraps (177 to 104), so
        // every move changes the marker's step and calls for a new frame.
        at = QPoint(int(plot.scene().xOfStep(100 + (i * 7) % 80)), at.y());
        const qint64 before = plot.framesPainted();
        const auto start = Clock::now();
        // In a Qt move event the button argument is NoButton, since none changed; the held button
        // is given in the set of buttons, which is what makes this a drag.
        QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&plot, &move);
        dragLatency.push_back(untilPainted(plot, before, start));
        const auto wait = Clock::now();
        while (msSince(wait) < 5)
            QCoreApplication::processEvents();
    }
    row("zoom by wheel: input to frame (median)", median(zoomLatency), "ms", FrameTargetMs);
    row("zoom by wheel: input to frame (slowest)", maximum(zoomLatency), "ms", FrameTargetMs);
    row("marker drag: input to frame (median)", median(dragLatency), "ms", FrameTargetMs);
    row("marker drag: input to frame (slowest)", maximum(dragLatency), "ms", FrameTargetMs);

    // A zoom's own work: the kept layers made again and the frame painted.
    std::vector<double> zoomWork;
    for (int i = 0; i < 60; ++i) {
        // A window 20 MHz wide that slides by 0.1 MHz, from 900.0-920.0 to 905.9-925.9. No view
        // repeats, so the layers kept for the last one can't serve again. Setting the view is
        // outside the timing.
        plot.setView({900.0 + i * 0.1, 920.0 + i * 0.1});
        const auto start = Clock::now();
        plot.render(&target);
        zoomWork.push_back(msSince(start));
    }
    row("zoom: layers made again + frame (median)", median(zoomWork), "ms", FrameTargetMs);
    // The waterfall is declared after the plot and is therefore destroyed first. The plot must let
    // go of its pointer before that happens.
    plot.setWaterfall(nullptr);
}

void benchWaterfallAppend()
{
    std::printf("\nwaterfall append, per pass (Waterfall row + the kept image's lines), by length so far:\n");
    Waterfall waterfall(nullptr, {});
    WaterfallImage image;
    image.setSize({1700, 420});
    // Four records made beforehand are used in turn, which keeps the cost of generating passes out
    // of the timing.
    const ScanRecord records[] = {pass(1), pass(2), pass(3), pass(4)};
    qint64 n = 0;
    double first = 0;
    // A pass that joins the last row paints its lines at once; one that adds a row moves every
    // row, which the plot shows at most every WaterfallGrowthMs: timed apart.
    std::vector<double> wholePaints;
    // n runs on from stage to stage, so the stages cover passes 1-10,000, 10,001-100,000 and
    // 100,001-1,000,000 of one growing waterfall. A cost that depends on the length would show as
    // a rising ratio.
    for (const qint64 upTo : {10'000LL, 100'000LL, 1'000'000LL}) {
        const qint64 from = n;
        double joining = 0;
        qint64 joined = 0;
        for (; n < upTo; ++n) {
            const auto start = Clock::now();
            waterfall.add(records[n % 4], {n + 1, std::nullopt});
            // Asked after the pass is added and before the image is updated, while the image still
            // lags behind the waterfall. After the update the answer would no longer be about this
            // pass.
            const bool whole = image.growthRepaintsWhole(&waterfall);
            image.update(&waterfall);
            const double ms = msSince(start);
            if (whole) {
                wholePaints.push_back(ms);
            } else {
                joining += ms;
                ++joined;
            }
        }
        const double us = joined > 0 ? joining * 1000 / double(joined) : 0;
        // The first stage's mean is the base for the ratios, so its own ratio is 1.00.
        if (first == 0)
            first = us;
        std::printf(
            "  passes %7lld-%-8lld %8.3f us a pass joining a row   ratio to the first %5.2f (flat: O(1))\n",
            static_cast<long long>(from) + 1, static_cast<long long>(upTo), us, us / first);
    }
    std::printf("  rows %d, %lld passes a row, a new row %zu times\n", waterfall.rowCount(),
                static_cast<long long>(waterfall.passesPerRow()), wholePaints.size());
    // One such paint in every growth interval is the worst case, so the share of a core printed
    // below is this time over the interval.
    const double wholeMs = median(wholePaints);
    row("a new row: the image painted afresh (median)", wholeMs, "ms", FrameTargetMs);
    std::printf("  at most every %d ms during a scan: at most %.2f %% of a core\n",
                AnalyzerPlot::WaterfallGrowthMs, wholeMs * 100 / AnalyzerPlot::WaterfallGrowthMs);
}

void benchRecording(const QString &directory)
{
    const QString big = directory + QStringLiteral("/big.dat"),
                  small = directory + QStringLiteral("/small.dat");
    std::printf("\ngenerating %d and %d passes in %s ...\n", BigPasses, SmallPasses, qPrintable(directory));
    if (!writeRecording(big, BigPasses) || !writeRecording(small, SmallPasses)) {
        std::printf("cannot write the recordings\n");
        return;
    }
    const double mb = double(QFile(big).size()) / 1e6;

    // Memory: what a load leaves held, for a tenth of the passes and for all.
    const long before = rssKb();
    const double smallSeconds = loadSeconds(small, 1);
    const long afterSmall = rssKb();
    // The file has just been written and its pages are still cached, so these loads measure the
    // processing rather than the disk.
    const double warm = loadSeconds(big, 3);
    const long afterBig = rssKb();
    const double waterfallWarm = waterfallAloneSeconds(big);
    std::printf("\nrecording of %d passes, %.0f MB, read on the follower's thread:\n", BigPasses, mb);
    row("load: waterfall + channel groups + min hold", warm, "s", LoadTargetS, "(warm cache)");
    row("load: the waterfall alone", waterfallWarm, "s", LoadTargetS, "(warm cache)");
    if (dropFromCache(big)) {
        // One load only: it brings the file back into the page cache, and a second would be a warm
        // one.
        const double cold = loadSeconds(big, 1);
        row("load: waterfall + channel groups + min hold", cold, "s", LoadTargetS,
            "(cold: file dropped from cache)");
    } else {
        std::printf("  cold cache: the file could not be dropped from the page cache\n");
    }
    std::printf("  resident memory after loading %d passes: +%ld kB; after %d passes: +%ld kB (%.2f s)\n",
                SmallPasses, afterSmall - before, BigPasses, afterBig - before, smallSeconds);

    // The min hold of pass k, the worst k of each checkpoint block among them.
    const RecordingLoad load = loadRecordingAnalysis(big);
    RecordingReader reader;
    reader.open(big);
    std::vector<double> times;
    for (const qint64 k :
         {1LL, 1023LL, 1024LL, 2047LL, 500'000LL, 500'735LL, 999'423LL, 999'999LL, 1'000'000LL}) {
        // Three tries for each of the nine passes give 27 times, and the slowest of them is the
        // figure reported. A failed lookup is printed but its time still counts.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const auto start = Clock::now();
            const auto levels = load.analysis->holdIndex().minHold(reader, k);
            times.push_back(msSince(start));
            if (!levels)
                std::printf("  min hold of pass %lld failed\n", static_cast<long long>(k));
        }
    }
    row("min hold of any pass k (slowest)", maximum(times), "ms", MinHoldTargetMs);
    std::printf("  checkpoints held: %zu kB\n", load.analysis->holdIndex().memoryBytes() / 1024);
    // Pairs of a step and a level, as the rows of a peak table. The carriers are at or next to 55,
    // the strongest level the generator gives them, and steps 40 to 45 at 100, the strongest of
    // its noise floor.
    std::vector<std::pair<int, uint8_t>> peaks{{53, 55},  {96, 55},  {129, 56}, {72, 56},  {40, 100},
                                               {41, 100}, {42, 100}, {43, 100}, {44, 100}, {45, 100}};
    const auto start = Clock::now();
    load.analysis->holdIndex().passesOfReadings(reader, 999'999, peaks);
    row("times of ten peak-table rows", msSince(start), "ms", MinHoldTargetMs);
}

// Counts the calling thread's own CPU time. Waiting in the event loop and work done on other
// threads don't add to it.
double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Readings at `rate` a second for `seconds`, with the event loop running between them (a pass
// completed every 128): the CPU time of the window's thread.
double cpuWhileReading(BenchSource &source, int rate, double seconds)
{
    QTimer tick;
    qint64 readings = 0;
    // The number of readings is fixed in advance, so runs with and without a window handle the
    // same count: 30,000 for 10,000 a second over 3 s, 1,644 for 274 over 6 s.
    const qint64 total = qint64(rate * seconds);
    const auto start = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The count due comes from the time elapsed and not from the number of ticks, so a late
        // tick catches up: at 10,000 a second, a tick 3 ms after the last one sends 30 readings.
        const qint64 due = std::min<qint64>(total, qint64(msSince(start) / 1000 * rate));
        for (; readings < due; ++readings) {
            const int step = 32 + int(readings % 128);
            // Stored before the signal is emitted, since a receiver reads the level back through
            // traces().
            source.levels.last[size_t(step)] = uint8_t(90 + readings % 20);
            emit source.readingArrived(step);
            // Step 159 is the last of the 128, so a pass completes there. Its number counts from
            // 0: reading 127 completes pass 0 and reading 255 pass 1.
            if (step == 159)
                emit source.passCompleted(readings / 128);
        }
    });
    QEventLoop loop;
    // Connected after the sending slot. Qt calls slots in the order of connection, so the tick
    // that sends the last reading also ends the loop.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (readings >= total)
            loop.quit();
    });
    tick.start(1);
    // Read just before the loop starts, which leaves the setup above out of the figure.
    const double cpu = threadCpuSeconds();
    loop.exec();
    return threadCpuSeconds() - cpu;
}

void benchReading()
{
    std::printf("\n");
    {
        constexpr int Readings = 200'000;
        BenchSource source;
        AnalyzerWindow window(&source);
        const auto start = Clock::now();
        // The event loop doesn't run in here, so what is timed is the direct handling of the
        // signal. Repaints and table updates that the window puts off are left for the measurement
        // below.
        for (int i = 0; i < Readings; ++i) {
            const int step = 32 + i % 128;
            source.levels.last[size_t(step)] = uint8_t(90 + i % 20);
            emit source.readingArrived(step);
        }
        row("a reading's handling by the window", msSince(start) * 1000 / Readings, "us", ReadingTargetUs,
            "(frames and tables come later)");
    }
    // What the window open adds to the live scan's CPU per reading, frames and tables included:
    // at the instant radio's rate, and at the rate a 115200 bit/s line allows. Today's window (four
    // traces, four markers), and the same measuring: a noise marker, the trace modes, the level
    // offset, a reference with its Changes, and the Power tab on show; in turns, the median of three.
    const QString referencePath =
        QDir(QDir::tempPath()).filePath(QStringLiteral("analyzer-bench-reference.dat"));
    if (!writeRecording(referencePath, 200))
        std::printf("cannot write %s\n", qPrintable(referencePath));
    for (const int rate : {10'000, 274}) {
        // The slow rate gets a longer run, as it sends far fewer readings to average over.
        const double seconds = rate > 1000 ? 3 : 6;
        std::vector<double> growth[2];
        double framesPerSecond[2] = {0, 0};
        for (int turn = 0; turn < 6; ++turn) {
            const bool measured = turn % 2 == 1;
            // Declared before the window so that it outlives it: the window holds a pointer to its
            // source.
            BenchSource source;
            // The cost of the timer and of emitting the signals alone. It must be measured before
            // the window exists, because afterwards the signals have a receiver.
            const double without = cpuWhileReading(source, rate, seconds);
            AnalyzerWindow window(&source);
            window.resize(1920, 1080);
            AnalyzerSettings settings;
            settings.traces = {true, true, true, true};
            settings.markers.marker[0] = {true, 96, MarkerTracking::StrongestLast, false};
            settings.markers.marker[1] = {true, 53, MarkerTracking::Off, true};
            settings.markers.marker[2] = {true, 129, MarkerTracking::StrongestPeak, true};
            settings.markers.marker[3] = {true, 150, MarkerTracking::Off, false};
            if (measured) {
                // The same extras as in the measured frame of benchPaint. Values named in tenths
                // are ten times the figure: 20 is a decay of 2 dB/s and 25 an offset of 2.5 dB.
                settings.markers.marker[3].noise = true;
                settings.peakDecayTenths = 20;
                settings.averageMode = 1;
                settings.averagePasses = 10;
                settings.levelOffsetTenths = 25;
            }
            window.applySettings(settings);
            if (measured) {
                window.loadReference(referencePath);
                // The tab widget is found by its object name and the page by its label, so both
                // must match the window's own; renaming either there means changing it here.
                QTabWidget *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabAnalyzer"));
                for (int t = 0; t < tabs->count(); ++t)
                    if (tabs->tabText(t) == QLatin1String("Power"))
                        tabs->setCurrentIndex(t);
            }
            window.show();
            // Half a second for the first layout, the first frames and the opening work to pass,
            // so that they aren't charged to the readings.
            const auto settling = Clock::now();
            while (msSince(settling) < 500)
                QCoreApplication::processEvents();
            const qint64 frames = window.plot()->framesPainted();
            const double with = cpuWhileReading(source, rate, seconds);
            // The added CPU seconds spread over the readings, in microseconds: 0.09 s more over
            // 30,000 readings is 3 us each.
            growth[measured].push_back((with - without) * 1e6 / (rate * seconds));
            // Overwritten by each turn, so the frame rate printed is that of the last turn of its
            // kind, while the CPU figure is a median of three.
            framesPerSecond[measured] = double(window.plot()->framesPainted() - frames) / seconds;
        }
        for (const bool measured : {false, true}) {
            const QByteArray what =
                QStringLiteral("CPU per reading, %1, %2/s")
                    .arg(measured ? QStringLiteral("measuring") : QStringLiteral("today's"))
                    .arg(rate)
                    .toUtf8();
            const QByteArray note =
                QStringLiteral("(%1 frames a second)").arg(framesPerSecond[measured], 0, 'f', 0).toUtf8();
            row(what.constData(), median(growth[measured]), "us", ReadingTargetUs, note.constData());
        }
        // The difference between the two medians is judged at the fast rate, where ten thousand
        // readings a second share the cost of the frames.
        if (rate > 1000)
            row("  measuring less today's, per reading", median(growth[1]) - median(growth[0]), "us",
                ReadingGrowthTargetUs);
    }
    QFile::remove(referencePath);
}

}  // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which picks its platform when constructed. A platform set
    // by the user is kept; otherwise the benchmark runs without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString directory = QDir::tempPath();
    QStringList parts;
    const QStringList known{QStringLiteral("paint"), QStringLiteral("append"), QStringLiteral("recording"),
                            QStringLiteral("reading")};
    // Read from the application and not from argv, so that options Qt has taken for itself are
    // already gone. The first entry is the program's name.
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A --dir at the very end has no value, fails this test and falls through to the usage
        // text with exit code 2.
        if (arguments[i] == QLatin1String("--dir") && i + 1 < arguments.size()) {
            directory = arguments[++i];
        } else if (known.contains(arguments[i])) {
            parts << arguments[i];
        } else {
            std::fputs(
                "Usage: analyzer-bench [--dir DIRECTORY-ON-DISK] [paint] [append] [recording] [reading]\n",
                stderr);
            return 2;
        }
    }
    // With no part named, all of them run. The order is the one fixed below, whatever the order of
    // the arguments, and naming a part twice runs it once.
    if (parts.isEmpty())
        parts = known;
    // Holds the big recordings and is removed with its contents when main returns. The directory
    // should be on a real disk, since on a tmpfs a cold load would have no disk to read from.
    QTemporaryDir scratch(directory + QStringLiteral("/analyzer-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "analyzer-bench: no temporary directory in %s\n", qPrintable(directory));
        return 1;
    }
    std::printf("analyzer-bench (%s)\n\n", qPrintable(QGuiApplication::platformName()));
    if (parts.contains(QLatin1String("paint")))
        benchPaint();
    if (parts.contains(QLatin1String("append")))
        benchWaterfallAppend();
    if (parts.contains(QLatin1String("recording")))
        benchRecording(scratch.path());
    if (parts.contains(QLatin1String("reading")))
        benchReading();
    // Reaching the end counts as success, even where figures miss their targets or a part reported
    // that it couldn't measure.
    return 0;
}
