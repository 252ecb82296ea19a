// What the open analyzer costs the live scan: the real main window, in this process and offscreen,
// scanning the simulated radio with the demo's carriers, the analyzer window opened from the
// menu for a stretch of passes and closed for the next, in turn.
//
// Two figures per stretch. The analyzer's own work: the CPU time of every event that goes to the
// analyzer window, its widgets and its timers (frames, tables), and of its handling of what the
// model announces (readings, passes), per reading. And the whole process's CPU time per reading,
// whose difference between open and closed stretches shows the same cost among everything else
// the program does, and the machine's noise with it.
//
//   analyzer-live-bench [paced] [instant] [--size WIDTHxHEIGHT]
#include "RadioSimLaunch.h"
#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerSource.h"
#include "analyzer/AnalyzerWindow.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double ReadingTargetUs = 5.0;
constexpr int StartTimeoutMs = 10000;
constexpr int LoginTimeoutMs = 60000;
constexpr int WarmUpPasses = 2;
// After each opening or closing a pass is left out: the window's first frame, its tables.
constexpr int SettlePasses = 1;
constexpr int Pairs = 6;

struct Pace {
    const char *name;
    QStringList radioOptions;
    int passesPerStretch;
};

const Pace Paced{"a line paced at 115200 bit/s", {"--line-rate", "115200"}, 8};
const Pace Instant{"an instant radio (no reply latency)", {"--latency", "0"}, 150};

double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The CPU time of the events whose receiver is the analyzer window or one of its objects,
// counted once however they nest.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;

    double analyzerSeconds = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_inAnalyzer || !ofAnalyzer(receiver))
            return QApplication::notify(receiver, event);
        m_inAnalyzer = true;
        const double start = threadCpuSeconds();
        const bool handled = QApplication::notify(receiver, event);
        analyzerSeconds += threadCpuSeconds() - start;
        m_inAnalyzer = false;
        return handled;
    }

private:
    static bool ofAnalyzer(const QObject *object)
    {
        for (; object; object = object->parent())
            if (qobject_cast<const AnalyzerWindow *>(object))
                return true;
        return false;
    }

    bool m_inAnalyzer = false;
};

// The CPU time of the analyzer's handlers of one of the model's signals: a slot connected
// before the window's starts the clock, one connected after it stops it. Every sampleEvery-th
// call is timed, so that reading the clock, which costs more than a reading's handling, is
// seldom; the time is then scaled to all the calls.
struct HandlerMeter {
    int sampleEvery = 1;
    qint64 calls = 0, timed = 0;
    double timedSeconds = 0, started = -1;
    void begin()
    {
        if (calls++ % sampleEvery == 0)
            started = threadCpuSeconds();
    }
    void end()
    {
        if (started < 0)
            return;
        timedSeconds += threadCpuSeconds() - started;
        started = -1;
        ++timed;
    }
    // What the handlers took, less what the meter did.
    double seconds(double meterCost) const
    {
        return timed ? (timedSeconds - meterCost * double(timed)) * double(calls) / double(timed) : 0;
    }
};

// What one begin and end cost by themselves, taken off what the meters found.
double meterCostSeconds()
{
    HandlerMeter meter;
    for (int i = 0; i < 100'000; ++i) {
        meter.begin();
        meter.end();
    }
    return meter.timedSeconds / double(meter.timed);
}

void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QString startRadio(QProcess &radio, const QStringList &options)
{
    return startRadioSim(radio, QStringLiteral(RADIO_SIM_PROGRAM),
                         QStringList{"--seed", "7", "--jitter", "3", "--signal", "906.4:-72", "--signal",
                                     "915.0:-58", "--signal", "921.6:-80"}
                             + options,
                         StartTimeoutMs);
}

bool messageBoxShown()
{
    for (const QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<const QMessageBox *>(widget) && widget->isVisible())
            return true;
    return false;
}

// One stretch of passes with the analyzer open or closed.
struct Stretch {
    bool open = false;
    qint64 readings = 0;
    double processSeconds = 0;
    double analyzerSeconds = 0;
    qint64 frames = 0;
    double seconds = 0;
};

struct Totals {
    qint64 readings = 0;
    double processSeconds = 0, analyzerSeconds = 0;
    qint64 frames = 0;
};

bool measure(MeteredApplication &application, const Pace &pace, QSize size)
{
    std::printf("\n%s, the default span (128 steps), the analyzer at %dx%d, %d pairs of stretches of %d "
                "passes:\n",
                pace.name, size.width(), size.height(), Pairs, pace.passesPerStretch);
    QTemporaryDir installDir;
    QProcess radio;
    const QString device = installDir.isValid() ? startRadio(radio, pace.radioOptions) : QString();
    if (device.isEmpty()) {
        std::fprintf(stderr, "  the simulated radio did not start\n");
        return false;
    }
    QFile profile(QDir(installDir.path()).filePath(MainWindow::ProfileFileName));
    if (!profile.open(QIODevice::WriteOnly)
        || profile.write(QStringLiteral("[Program]\nPort=1\nSpeed=4\n[SerialDevices]\nCom1=%1\n"
                                        "[Analyzer]\nLeft=0\nTop=0\nWidth=%2\nHeight=%3\n")
                             .arg(device)
                             .arg(size.width())
                             .arg(size.height())
                             .toLocal8Bit())
               < 0) {
        std::fprintf(stderr, "  %s: %s\n", qPrintable(profile.fileName()), qPrintable(profile.errorString()));
        return false;
    }
    profile.close();

    AppEnvironment environment;
    environment.installDir = installDir.path();
    environment.twips = TwipsLayout(15, 15);
    MainWindow window(environment);
    window.load();
    window.show();

    // Around the window's handlers: the first slots before the window is made, the second after.
    auto *source = window.findChild<AnalyzerSource *>();
    HandlerMeter readingMeter{16}, passMeter;
    QObject::connect(source, &AnalyzerSource::readingArrived, &window, [&] { readingMeter.begin(); });
    QObject::connect(source, &AnalyzerSource::passCompleted, &window, [&] { passMeter.begin(); });
    const auto meterHandlers = [&] {
        QObject::connect(source, &AnalyzerSource::readingArrived, &window, [&] { readingMeter.end(); });
        QObject::connect(source, &AnalyzerSource::passCompleted, &window, [&] { passMeter.end(); });
    };
    const double meterCost = meterCostSeconds();

    qint64 readings = 0;
    QObject::connect(&window.engine(), &ScanEngine::readingTaken, &window, [&readings] { ++readings; });
    const auto totals = [&] {
        const double handlers = readingMeter.seconds(meterCost) + passMeter.seconds(meterCost);
        return Totals{readings, processCpuSeconds(),
                      application.analyzerSeconds + (window.analyzer() ? handlers : 0),
                      window.analyzer() ? window.analyzer()->plot()->framesPainted() : 0};
    };

    std::vector<Stretch> stretches;
    Stretch current;
    Totals atStart;
    QElapsedTimer clock;
    int passesInStretch = 0;
    bool failed = false;
    QObject::connect(&window.engine(), &ScanEngine::passCompleted, &window,
                     [&](const CompletedPass &completed) {
                         const int32_t pass = completed.number;
                         if (pass < WarmUpPasses)
                             return;
                         if (pass == WarmUpPasses) {
                             passesInStretch = -SettlePasses;
                             return;
                         }
                         if (++passesInStretch == 0) {
                             atStart = totals();
                             clock.start();
                             return;
                         }
                         if (passesInStretch < pace.passesPerStretch)
                             return;
                         const Totals now = totals();
                         current.readings = now.readings - atStart.readings;
                         current.processSeconds = now.processSeconds - atStart.processSeconds;
                         current.analyzerSeconds = now.analyzerSeconds - atStart.analyzerSeconds;
                         current.frames = now.frames - atStart.frames;
                         current.seconds = double(clock.elapsed()) / 1000;
                         stretches.push_back(current);
                         if (stretches.size() == 2 * Pairs) {
                             QCoreApplication::exit(0);
                             return;
                         }
                         // Closed and open take turns; the window is opened from the menu as the user opens
                         // it.
                         current = Stretch{!current.open};
                         if (current.open) {
                             const bool first = !window.analyzer();
                             window.form().analyzerAction->trigger();
                             if (first)
                                 meterHandlers();
                         } else {
                             window.analyzer()->close();
                         }
                         passesInStretch = -SettlePasses;
                     });
    QTimer watch;
    const QDeadlineTimer deadline(LoginTimeoutMs + 4 * Pairs * pace.passesPerStretch * 2000);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (messageBoxShown() || deadline.hasExpired()) {
            failed = true;
            QCoreApplication::exit(1);
        }
    });
    watch.start(100);
    window.form().connectionButtons.connect->click();
    QCoreApplication::exec();
    window.terminate();
    radio.terminate();
    radio.waitForFinished(StartTimeoutMs);
    if (failed) {
        std::fprintf(stderr, "  the scan did not run (a message box, or no passes in time)\n");
        return false;
    }

    std::vector<double> openWork, closedWork, openProcess, closedProcess, openFrames, differences;
    for (const Stretch &stretch : stretches) {
        const double work = stretch.analyzerSeconds / double(stretch.readings) * 1e6;
        const double process = stretch.processSeconds / double(stretch.readings) * 1e6;
        (stretch.open ? openWork : closedWork).push_back(work);
        (stretch.open ? openProcess : closedProcess).push_back(process);
        if (stretch.open) {
            openFrames.push_back(double(stretch.frames) / stretch.seconds);
            differences.push_back(process - closedProcess.back());
        }
        std::printf("  %-6s %6lld readings in %5.2f s: the analyzer's work %6.2f us a reading, the process "
                    "%6.1f us; %3lld frames\n",
                    stretch.open ? "open" : "closed", static_cast<long long>(stretch.readings),
                    stretch.seconds, work, process, static_cast<long long>(stretch.frames));
    }
    const double growth = median(openWork) - median(closedWork);
    std::printf("  the analyzer's work per reading, closed (median)  %6.2f us\n", median(closedWork));
    std::printf("  the analyzer's work per reading, open (median)    %6.2f us   %.1f frames a second\n",
                median(openWork), median(openFrames));
    std::printf(
        "  growth of the live scan's CPU per reading         %6.2f us   target %5.2f us   ratio %5.2f   %s\n",
        growth, ReadingTargetUs, growth / ReadingTargetUs, growth <= ReadingTargetUs ? "met" : "MISSED");
    std::printf(
        "  the process, open less closed (median of the pairs) %.1f us, from %.1f to %.1f us, of %.0f us "
        "a reading closed\n",
        median(differences), *std::min_element(differences.begin(), differences.end()),
        *std::max_element(differences.begin(), differences.end()), median(closedProcess));
    return growth <= ReadingTargetUs;
}

}  // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietQt);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication application(argc, argv);
    QStringList parts;
    QSize size(1920, 1080);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--size") && i + 1 < arguments.size()) {
            const QStringList extent = arguments[++i].split(QLatin1Char('x'));
            size = extent.size() == 2 ? QSize(extent[0].toInt(), extent[1].toInt()) : QSize();
        } else if (argument == QLatin1String("paced") || argument == QLatin1String("instant")) {
            parts << argument;
        } else {
            size = QSize();
        }
        if (size.isEmpty()) {
            std::fputs("usage: analyzer-live-bench [paced] [instant] [--size WIDTHxHEIGHT]\n", stderr);
            return 2;
        }
    }
    if (parts.isEmpty())
        parts = {QStringLiteral("paced"), QStringLiteral("instant")};
    std::printf("analyzer-live-bench (%s)\n", qPrintable(QGuiApplication::platformName()));
    bool met = true;
    for (const QString &part : parts)
        met = measure(application, part == QLatin1String("paced") ? Paced : Instant, size) && met;
    return met ? 0 : 1;
}
