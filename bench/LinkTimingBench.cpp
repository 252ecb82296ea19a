// How close the waits of the link and the scan come to their time: the real scan engine in this
// process against radio-sim, every wait at its full length. A reply the radio holds 50 ms short
// of the 2-second reply watchdog keeps the scan; one held 50 ms past it ends it; and each wait
// (the reply watchdog, the second before a faulted scan ends, the five seconds before it connects
// again, the six after CLOSED, the retry after a login nobody answered, the connection
// watchdog's first attempt) lasts at least its time. Each figure is printed beside its target,
// with the ratio of the shortest wait to it; the exit code is 1 when a wait came early or a reply
// in time was lost.
//
//   link-timing-bench [samples]     (3 of each wait by default; about two minutes)
#include "RadioSimLaunch.h"
#include "engine/ScanEngine.h"
#include "model/LinkWaits.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int LookEveryMs = 10;
// The longest a scan takes from its connection to the next, or a whole login against a silent
// radio and its retry.
constexpr int CycleTimeoutMs = 25000;
constexpr int HeldShortMs = 1950;
constexpr int HeldLongMs = 2050;
constexpr int RepliesInTime = 5;

// The engine as the recorder puts it together, "Run Forever" on, on a radio-sim of its own.
struct Rig {
    QTemporaryDir dir;
    QProcess radio;
    Profile profile{dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    ProgramTime time{1.0};
    QString device;
    std::unique_ptr<ScanEngine> engine;
    QElapsedTimer clock;

    explicit Rig(const QStringList &radioOptions)
    {
        device = startRadioSim(radio, QStringLiteral(RADIO_SIM_PROGRAM), radioOptions, StartTimeoutMs);
        options.setRunForever(true);
        engine = std::make_unique<ScanEngine>(profile, options, dir.filePath(QStringLiteral("Data")), time,
                                              [this](int) { return device; });
        engine->choosePort(1);
        clock.start();
    }
    ~Rig()
    {
        engine->shutdown();
        radio.terminate();
        radio.waitForFinished();
    }

    double nowMs() const { return double(clock.nsecsElapsed()) / 1e6; }
};

// Runs the event loop until done() holds or timeoutMs are up, looking every few milliseconds.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(LookEveryMs);
    loop.exec();
    return done();
}

struct Wait {
    const char *name;
    int targetMs;
    std::vector<double> samples;
};

bool report(const Wait &wait)
{
    if (wait.samples.empty()) {
        std::printf("%-58s none measured (target %d ms)\n", wait.name, wait.targetMs);
        return false;
    }
    std::vector<double> sorted = wait.samples;
    std::sort(sorted.begin(), sorted.end());
    const double shortest = sorted.front();
    std::printf("%-58s %8.1f / %8.1f / %8.1f ms (of %zu), target %5d ms, shortest/target %.4f\n", wait.name,
                shortest, sorted[sorted.size() / 2], sorted.back(), sorted.size(), wait.targetMs,
                shortest / wait.targetMs);
    return shortest >= wait.targetMs;
}

// Replies held 1950 ms after each request: every one is taken and the scan runs on.
bool replyJustInTime()
{
    Rig rig({QStringLiteral("--reading-latency"), QString::number(HeldShortMs)});
    int taken = 0;
    bool missed = false;
    QObject::connect(rig.engine.get(), &ScanEngine::readingTaken, [&] { ++taken; });
    QObject::connect(rig.engine.get(), &ScanEngine::linkLost, [&] { missed = true; });
    rig.engine->start();
    runUntil([&] { return missed || taken >= RepliesInTime; }, CycleTimeoutMs);
    const bool kept = !missed && taken >= RepliesInTime && rig.engine->scan().active();
    std::printf("%-58s %d of %d taken, %s (target: all taken, the scan running)\n",
                "reply held 1950 ms after its request", taken, RepliesInTime,
                kept ? "the scan running" : "the scan ended");
    return kept;
}

// Replies held 2050 ms: the watchdog ends each scan, a second later it is over, and five
// seconds after that the engine connects again. The first connection is the watchdog's.
bool replyTooLate(int samples)
{
    Rig rig({QStringLiteral("--reading-latency"), QString::number(HeldLongMs)});
    Wait firstAttempt{"connection watchdog, to the first attempt", LinkWaits::ConnectionWatchdogMs, {}};
    Wait watchdog{"  reply watchdog", LinkWaits::ReplyTimeoutMs, {}};
    Wait endWait{"  then the end of the scan", LinkWaits::ScanEndMs, {}};
    Wait reconnect{"  then the next connection", LinkWaits::ReconnectMs, {}};
    double armed = 0;
    double requested = 0;
    double missing = 0;
    double ended = 0;
    bool firstAttemptSeen = false;
    const ScanEngine *engine = rig.engine.get();
    // Every attempt but the first is the connection that follows a scan.
    QObject::connect(engine, &ScanEngine::attemptStarted, [&] {
        if (!std::exchange(firstAttemptSeen, true))
            firstAttempt.samples.push_back(rig.nowMs() - armed);
        else
            reconnect.samples.push_back(rig.nowMs() - ended);
    });
    int lateTaken = 0;
    // A request goes out as a scan starts and right after each reply taken.
    QObject::connect(engine, &ScanEngine::firstRequest, [&] { requested = rig.nowMs(); });
    QObject::connect(engine, &ScanEngine::replyHandled, [&] {
        ++lateTaken;
        requested = rig.nowMs();
    });
    QObject::connect(engine, &ScanEngine::linkLost, [&] {
        missing = rig.nowMs();
        watchdog.samples.push_back(missing - requested);
    });
    QObject::connect(engine, &ScanEngine::scanEnded, [&] {
        ended = rig.nowMs();
        endWait.samples.push_back(ended - missing);
    });
    armed = rig.nowMs();
    rig.engine->armConnectionWatchdog();
    runUntil([&] { return int(reconnect.samples.size()) >= samples; },
             LinkWaits::ConnectionWatchdogMs + samples * CycleTimeoutMs);
    bool inTime = report(firstAttempt);
    std::printf("%-58s %d taken (target: none, each scan ended)\n", "reply held 2050 ms after its request",
                lateTaken);
    inTime = inTime && lateTaken == 0;
    for (const Wait *wait : {&watchdog, &endWait, &reconnect})
        inTime = report(*wait) && inTime;
    return inTime;
}

// CLOSED after every second reading: the scan ends and the engine connects again six seconds on.
bool afterClosed(int samples)
{
    Rig rig({QStringLiteral("--closed-every"), QStringLiteral("2")});
    Wait closed{"CLOSED, to the next connection", LinkWaits::ScanEndMs + LinkWaits::ReconnectMs, {}};
    std::optional<double> closedAt;
    QObject::connect(rig.engine.get(), &ScanEngine::linkLost, [&](LinkLoss cause) {
        if (cause == LinkLoss::Closed)
            closedAt = rig.nowMs();
    });
    QObject::connect(rig.engine.get(), &ScanEngine::attemptStarted, [&] {
        if (closedAt)
            closed.samples.push_back(rig.nowMs() - *std::exchange(closedAt, std::nullopt));
    });
    rig.engine->start();
    runUntil([&] { return int(closed.samples.size()) >= samples; }, samples * CycleTimeoutMs);
    return report(closed);
}

// A radio that never answers: a whole login fails, and "Run Forever" tries again five seconds on.
bool retryAfterAFailedLogin()
{
    Rig rig({QStringLiteral("--mute")});
    Wait retry{"a login nobody answered, to the next attempt", LinkWaits::ForeverRetryMs, {}};
    double failedAt = -1;
    QObject::connect(rig.engine.get(), &ScanEngine::loginUnanswered, [&] { failedAt = rig.nowMs(); });
    QObject::connect(rig.engine.get(), &ScanEngine::attemptStarted, [&] {
        if (failedAt >= 0)
            retry.samples.push_back(rig.nowMs() - std::exchange(failedAt, -1));
    });
    rig.engine->start();
    runUntil([&] { return !retry.samples.empty(); }, CycleTimeoutMs);
    return report(retry);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int samples = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    std::printf("The waits of the link and the scan at their full length, against radio-sim "
                "(shortest / median / longest):\n");
    bool sound = replyJustInTime();
    sound = replyTooLate(samples) && sound;
    sound = afterClosed(samples) && sound;
    sound = retryAfterAFailedLogin() && sound;
    std::printf(sound ? "Every wait lasted its time.\n" : "A wait came early or a reply in time was lost.\n");
    return sound ? 0 : 1;
}
