#include "AbsentUser.h"
#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "SoakObserver.h"
#include "TestWindow.h"
#include "platform/LoopLevelProbe.h"

#include "scans/RecordingFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int DefaultSoakSeconds = 150;
constexpr int SamplerMs = 20;
// How long, in the program's time, the user stays away from the desk.
constexpr int AbsenceMs = 200000;

using Soak::FaultKinds;
using Soak::faultOptions;
using Soak::FaultPollMs;
using Soak::FinalPassTimeoutMs;
using Soak::LevelOptions;
using Soak::MaxLoopLevel;
using Soak::MinimumTimeScale;
using Soak::Settled;
using Soak::SettlingShare;
using Soak::StackAllowanceBytes;
using Soak::StallProgramMs;

int soakSeconds()
{
    return Soak::soakSeconds(DefaultSoakSeconds);
}

double soakTimeScale()
{
    return Soak::soakTimeScale();
}

const QRegularExpression DatedName(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));

// radio-sim at a link that port 1 names, and the real window with "Run
// Forever" on, which connects by itself.
struct RunForeverRig {
    QTemporaryDir linkDir;
    QString link = linkDir.filePath(QStringLiteral("radio"));
    RadioSimProcess radio;
    std::unique_ptr<TestWindow> t;

    bool start(const QStringList &radioOptions, double scale)
    {
        if (!linkDir.isValid() || !radio.start(radioOptions))
            return false;
        t = std::make_unique<TestWindow>(
            Soak::radioProfile(link, "[Program]\nPort=1\nSpeed=4\n[DefaultSettings]\nForever=1\n"),
            TwipsLayout(15, 15), scale);
        t->window->load();
        return true;
    }
};

QString faultFigures(const QMap<QString, int> &counts)
{
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    return parts.join(QStringLiteral(", "));
}

}  // namespace

// The real window with "Run Forever" against the simulated radio at the
// link port 1 names, left alone while the radio and the line go through
// every fault they can produce, the device vanishing and coming back among
// them.
class SoakTest : public QObject {
    Q_OBJECT

private slots:
    // The device goes while the link answers, when the connection watchdog
    // rests; it must be tried again once the device is back.
    void deviceGoneMidScanIsTriedAgain()
    {
        RunForeverRig rig;
        QVERIFY(rig.start(LevelOptions
                              + QStringList{QStringLiteral("--link"), rig.link,
                                            QStringLiteral("--vanish-after"), QStringLiteral("300"),
                                            QStringLiteral("--reappear-after"), QStringLiteral("200")},
                          MinimumTimeScale));
        MainWindow &window = *rig.t->window;
        QSignalSpy scans(&window.scanStatus(), &ScanStatus::activeChanged);
        QVERIFY(rig.radio.waitForEvent(QStringLiteral("reappear"), 1, 30000));
        QVERIFY(
            Soak::runEventsUntil([&] { return scans.count() >= 3 && window.scanStatus().active(); }, 30000));
        QCOMPARE(rig.t->messages.shown.size(), 1);
        // The scan the device left is kept, its two whole passes in it.
        const QStringList saved =
            QDir(window.dataDirectory()).entryList({QStringLiteral("*.dat")}, QDir::Files).filter(DatedName);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(QFileInfo(QDir(window.dataDirectory()).filePath(saved.first())).size(),
                 2 * ScanRecord::Size);
    }

    // Nobody answers the message about the vanished device: "Run Forever"
    // scans on meanwhile, and the device going again and again stacks no
    // further box on the open one (each box runs its own event loop).
    void messageNobodyAnswersStopsNothing()
    {
        QTemporaryDir linkDir;
        const QString link = linkDir.filePath(QStringLiteral("radio"));
        RadioSimProcess radio;
        QVERIFY(radio.start(LevelOptions
                            + QStringList{QStringLiteral("--link"), link, QStringLiteral("--vanish-every"),
                                          QStringLiteral("400"), QStringLiteral("--reappear-after"),
                                          QStringLiteral("200")}));
        UnattendedWindow unattended(
            Soak::radioProfile(link, "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n"), MinimumTimeScale);
        MainWindow &window = *unattended.window;
        AbsentUser &user = unattended.user;
        window.load();

        // The checks run inside whatever box is up; the test's own wait
        // returns only once every box is gone.
        int scans = 0;
        int passes = 0;
        bool over = false;
        connect(&window.scanStatus(), &ScanStatus::activeChanged, this,
                [&](bool active) { scans += active; });
        connect(&window.engine(), &ScanEngine::passCompleted, this, [&] { ++passes; });
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool goneThrice = radio.eventCount(QStringLiteral("vanish")) >= 3;
            if ((goneThrice && scans >= 4) || clock.elapsed() > window.time().scaled(AbsenceMs)) {
                watch.stop();
                user.comeBack();
                over = true;
            }
        });
        watch.start(SamplerMs);
        QVERIFY(Soak::runEventsUntil([&] { return over && user.openCount() == 0; },
                                     2 * window.time().scaled(AbsenceMs)));
        const int scansWhileAway = scans;
        window.unload();

        QVERIFY2(scansWhileAway >= 4, qPrintable(QString::number(scansWhileAway)));
        QVERIFY(passes >= 3 * scansWhileAway - 3);
        QCOMPARE(user.mostOpen, 1);
        QCOMPARE(user.shown, 1);
        // Every scan the device left was saved while the box stood open.
        const QStringList saved =
            QDir(window.dataDirectory()).entryList({QStringLiteral("*.dat")}, QDir::Files).filter(DatedName);
        QVERIFY(saved.size() >= scansWhileAway - 1);
    }

    void runForeverThroughEveryFault()
    {
        const char stackBase = 0;
        const int seconds = soakSeconds();
        const double scale = soakTimeScale();

        const std::optional<Soak::StepMagnitudes> levels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        QVERIFY2(levels, "radio-sim did not print its levels");
        RunForeverRig rig;
        QVERIFY(rig.start(faultOptions(rig.link), scale));
        RadioSimProcess &radio = rig.radio;
        TestWindow &t = *rig.t;
        // Nobody is at the desk: no box is ever answered.
        t.messages.holdAnswers = true;
        MainWindow &window = *t.window;
        SoakObserver observer(window.engine(), *levels, &stackBase);

        QElapsedTimer clock;
        clock.start();
        const qint64 budgetMs = qint64(seconds) * 1000;
        // Five minutes of the program's time without a reading: it has
        // stopped trying.
        const qint64 stallMs = window.time().scaled(StallProgramMs);
        std::optional<Settled> settled;
        QStringList missingKinds = FaultKinds;
        QElapsedTimer faultPoll;
        faultPoll.start();
        while (observer.violations.isEmpty()) {
            Soak::runEventsFor(100);
            if (observer.msSinceReading() > stallMs)
                QFAIL(qPrintable(QStringLiteral("no reading for %1 s").arg(stallMs / 1000)));
            // The events file grows all the time: read it only until every
            // kind has come, so the reading itself does not grow the memory.
            if (!missingKinds.isEmpty() && faultPoll.elapsed() >= FaultPollMs) {
                faultPoll.restart();
                const QStringList seen = radio.eventKinds();
                missingKinds.removeIf([&](const QString &kind) { return seen.contains(kind); });
            }
            if (!settled && missingKinds.isEmpty() && clock.elapsed() >= budgetMs / SettlingShare) {
                const std::optional<Soak::ProcessMemory> memory = Soak::processMemory();
                QVERIFY(memory);
                settled = Settled{clock.elapsed(), observer.scansStarted - 1, LoopLevelProbe::deepest(),
                                  observer.deepestStack, *memory};
            }
            if (!settled && clock.elapsed() >= budgetMs)
                QFAIL(qPrintable(QStringLiteral("radio-sim injected no %1 in %2 s")
                                     .arg(missingKinds.join(QStringLiteral(", ")))
                                     .arg(seconds)));
            if (settled
                && clock.elapsed() >= settled->elapsedMs + budgetMs * (SettlingShare - 1) / SettlingShare)
                break;
        }
        QVERIFY2(observer.violations.isEmpty(), qPrintable(observer.violations.join(u'\n')));

        // Still scanning: a whole pass more of readings arrives.
        const qint64 readingsBefore = observer.readings();
        QVERIFY2(
            Soak::runEventsUntil(
                [&] { return window.scanStatus().active() && observer.readings() >= readingsBefore + 128; },
                FinalPassTimeoutMs),
            "the scans have stopped");
        const std::optional<Soak::ProcessMemory> memory = Soak::processMemory();
        QVERIFY(memory);
        const int cycles = observer.scansStarted - 1;
        const int deepestLoopLevel = LoopLevelProbe::deepest();
        const int lastScanPasses = window.scanStatus().active() ? observer.passesInScan : 0;
        const qint64 completed = observer.passesCompleted;
        const QMap<QString, int> faults = Soak::countByKind(radio.eventKinds());
        const int vanishes = faults.value(QStringLiteral("vanish"));

        // Shutting down closes the working file with the running scan's
        // completed passes in it.
        window.unload();
        QVERIFY2(observer.violations.isEmpty(), qPrintable(observer.violations.join(u'\n')));
        const QString workingPath = QDir(window.dataDirectory()).filePath(RecordingFiles::WorkingFileName);
        const Soak::RecordingCheck working = Soak::checkRecording(workingPath, *levels);
        QVERIFY2(working.sound(), qPrintable(working.problems.join(u'\n')));
        QCOMPARE(working.records, lastScanPasses);

        qint64 recorded = working.records;
        qint64 measured = working.measuredSteps;
        qint64 notMeasured = working.notMeasuredSteps;
        const QStringList dated =
            QDir(window.dataDirectory()).entryList({QStringLiteral("*.dat")}, QDir::Files).filter(DatedName);
        QCOMPARE(QSet<QString>(dated.begin(), dated.end()), observer.savedNames());
        for (const QString &name : dated) {
            const Soak::RecordingCheck check =
                Soak::checkRecording(QDir(window.dataDirectory()).filePath(name), *levels);
            QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
            recorded += check.records;
            measured += check.measuredSteps;
            notMeasured += check.notMeasuredSteps;
        }
        // No pass lost: every one completed is on disk.
        QCOMPARE(recorded, completed);

        // The only messages: a failed port, at most once for each time the
        // device went.
        for (const ScriptedMessages::Shown &shown : t.messages.shown) {
            QCOMPARE(shown.title, applicationTitle());
            QVERIFY2(shown.text.startsWith(QStringLiteral("A serial port that was detected")),
                     qPrintable(shown.text));
        }
        QVERIFY(t.messages.shown.size() <= vanishes);

        std::printf(
            "soak: %d s at time scale %.2f\n"
            "soak: cycles survived %d (%d when settled)\n"
            "soak: faults injected: %s\n"
            "soak: passes recorded %lld, verified %lld (%lld steps measured, %lld not), in %lld "
            "recordings\n"
            "soak: peak RSS %lld kB when settled, %lld kB at the end (resident %lld -> %lld kB)\n"
            "soak: deepest event loop level %d (%d when settled), deepest stack %lld bytes (%lld when "
            "settled)\n",
            int(clock.elapsed() / 1000), scale, cycles, settled->cycles, qPrintable(faultFigures(faults)),
            static_cast<long long>(completed), static_cast<long long>(recorded),
            static_cast<long long>(measured), static_cast<long long>(notMeasured),
            static_cast<long long>(dated.size() + 1), static_cast<long long>(settled->memory.peakKb),
            static_cast<long long>(memory->peakKb), static_cast<long long>(settled->memory.residentKb),
            static_cast<long long>(memory->residentKb), deepestLoopLevel, settled->deepestLoopLevel,
            static_cast<long long>(observer.deepestStack), static_cast<long long>(settled->deepestStack));
        std::fflush(stdout);

        QVERIFY(cycles > settled->cycles);
        QVERIFY2(deepestLoopLevel <= MaxLoopLevel, qPrintable(QString::number(deepestLoopLevel)));
        QCOMPARE(deepestLoopLevel, settled->deepestLoopLevel);
        QVERIFY2(observer.deepestStack <= settled->deepestStack + StackAllowanceBytes,
                 qPrintable(QString::number(observer.deepestStack)));
#if SOAK_CHECK_MEMORY
        QVERIFY2(memory->peakKb <= settled->memory.peakKb + Soak::MemoryAllowanceKb,
                 qPrintable(QStringLiteral("peak RSS grew from %1 to %2 kB")
                                .arg(settled->memory.peakKb)
                                .arg(memory->peakKb)));
#endif
    }
};

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
