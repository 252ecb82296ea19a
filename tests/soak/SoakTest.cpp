#include "AbsentUser.h"
#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "TestWindow.h"
#include "platform/LoopLevelProbe.h"

#include "radio/ReadingCycle.h"
#include "radio/SerialComm.h"
#include "recordings/RecordingReader.h"
#include "scans/RecordingFiles.h"
#include "scans/ScanController.h"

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

// The program's waits and timers shrink to a tenth at most: the reply
// watchdog still waits 200 ms, far longer than a reply on the paced line
// takes.
constexpr double MinimumTimeScale = 0.1;
constexpr int DefaultSoakSeconds = 150;
constexpr int SamplerMs = 20;
constexpr int FaultPollMs = 1000;
constexpr int FinalPassTimeoutMs = 60000;
constexpr int StallProgramMs = 300000;
// How long, in the program's time, the user stays away from the desk.
constexpr int AbsenceMs = 200000;
// The first quarter of the run settles what the rest may not exceed.
constexpr int SettlingShare = 4;
// Every write to the radio and every recorded pass runs straight from the
// event loop; one level more is a handler running inside another's loop.
constexpr int MaxLoopLevel = 1;
#if SOAK_CHECK_MEMORY
// Allowance for the allocator and Qt's caches settling, far below what a
// leak of a few bytes per reading adds up to in a run.
constexpr qint64 MemoryAllowanceKb = 3 * 1024;
#endif
constexpr qint64 StackAllowanceBytes = 16 * 1024;

int soakSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("SPECTRUMSCOPE_SOAK_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : DefaultSoakSeconds;
}

double soakTimeScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("SPECTRUMSCOPE_SOAK_TIME_SCALE").toDouble(&ok);
    return ok ? std::max(scale, MinimumTimeScale) : MinimumTimeScale;
}

// Carriers strong and weak, wide and narrow, so a level that lands on the
// wrong step shows.
const QStringList LevelOptions{
    QStringLiteral("--signal"),    QStringLiteral("903.0:-52"), QStringLiteral("--signal"),
    QStringLiteral("915.0:-45:2"), QStringLiteral("--signal"),  QStringLiteral("926.4:-88:0.6"),
};

// Every fault the radio and the line can produce, recurring at periods that
// share no factor, so the scans meet them in ever new company. Reading
// requests are counted over every login; a pass is 128 of them, and about
// every 300 a scan ends by silence, CLOSED, a truncated reply or the device
// going.
QStringList faultOptions(const QString &link)
{
    const QString faults = QStringLiteral(
        "--line-rate auto --split-every 13 --stale-every 29 --garble-every 89 --garble-kind "
        "no-minus,bad-freq,noise,no-minus,bad-freq,noise,no-minus,bad-freq,noise,no-minus,bad-freq,noise,"
        "no-minus,truncate --silent-for 900:1 --closed-every 1300 --mute-logins 7 --mute-logins-every 1500 "
        "--vanish-every 1900 --reappear-after 300");
    return LevelOptions + QStringList{QStringLiteral("--link"), link} + faults.split(u' ');
}

const QStringList FaultKinds{
    QStringLiteral("closed"),          QStringLiteral("silent"),       QStringLiteral("garble no-minus"),
    QStringLiteral("garble bad-freq"), QStringLiteral("garble noise"), QStringLiteral("garble truncate"),
    QStringLiteral("stale before"),    QStringLiteral("stale after"),  QStringLiteral("split"),
    QStringLiteral("muted-login"),     QStringLiteral("vanish"),       QStringLiteral("reappear"),
};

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

// Watches the real window scan: every pass on disk as it completes, every
// ended scan saved whole under a name of its own, the working file whole at
// every moment, and how deep the calls go.
class SoakObserver : public QObject {
public:
    SoakObserver(MainWindow &window, const Soak::StepMagnitudes &levels, const char *stackBase)
        : m_window(window), m_levels(levels), m_stackBase(stackBase),
          m_workingPath(QDir(window.dataDirectory()).filePath(RecordingFiles::WorkingFileName))
    {
        connect(&window.scanStatus(), &ScanStatus::activeChanged, this, &SoakObserver::onScanActive);
        connect(&window.scans(), &ScanController::passCompleted, this, &SoakObserver::onPassWrapped);
        connect(&window.readingCycle(), &ReadingCycle::readingArrived, this, [this] {
            ++m_readings;
            m_sinceReading.restart();
        });
        m_sinceReading.start();
        connect(&m_sampler, &QTimer::timeout, this, &SoakObserver::sample);
        m_sampler.start(SamplerMs);
    }

    QStringList violations;
    int scansStarted = 0;
    int passesInScan = 0;
    qint64 passesCompleted = 0;
    qint64 passesVerified = 0;
    qint64 deepestStack = 0;
    qint64 readings() const { return m_readings; }
    qint64 msSinceReading() const { return m_sinceReading.elapsed(); }
    const QSet<QString> &savedNames() const { return m_savedNames; }

    void sample()
    {
        const volatile char here = 0;
        deepestStack = std::max<qint64>(deepestStack, m_stackBase - const_cast<const char *>(&here));
        const QFileInfo working(m_workingPath);
        if (working.exists() && working.size() % ScanRecord::Size != 0)
            violate(QStringLiteral("the working file holds %1 bytes, no whole number of records")
                        .arg(working.size()));
    }

private:
    void violate(const QString &what)
    {
        if (violations.size() < 20)
            violations.append(QStringLiteral("scan %1: %2").arg(scansStarted).arg(what));
    }

    void onScanActive(bool active)
    {
        if (active) {
            ++scansStarted;
            passesInScan = 0;
            return;
        }
        // The scan is saved once the handler that ended it is done.
        QTimer::singleShot(0, this, [this, passes = passesInScan] { checkEndedScan(passes); });
    }

    // Runs once the scan controller has written the pass.
    void onPassWrapped()
    {
        sample();
        ++passesInScan;
        ++passesCompleted;
        const ScanRecording &recording = m_window.recording();
        if (!recording.isWorking() || recording.recordCount() != passesInScan) {
            violate(QStringLiteral("pass %1 is not on disk: the recording holds %2")
                        .arg(passesInScan)
                        .arg(recording.recordCount()));
            return;
        }
        RecordingReader reader;
        if (reader.open(m_workingPath) != RecordingReader::OpenError::None || reader.tailBytes() != 0) {
            violate(QStringLiteral("the working file after pass %1 is not whole").arg(passesInScan));
            return;
        }
        const std::optional<ScanRecord> record = reader.readRecord(passesInScan);
        if (!record) {
            violate(QStringLiteral("pass %1 cannot be read back").arg(passesInScan));
            return;
        }
        for (const QString &problem : Soak::checkRecord(*record, passesInScan, m_levels))
            violate(problem);
    }

    void checkEndedScan(int passes)
    {
        const ScanRecording &recording = m_window.recording();
        if (passes == 0) {
            if (recording.isWorking() && recording.recordCount() != 0)
                violate(QStringLiteral("a scan without a pass left records"));
            return;
        }
        if (recording.isWorking()) {
            violate(QStringLiteral("%1 passes were not saved when the scan ended").arg(passes));
            return;
        }
        const QFileInfo saved(recording.openPath());
        if (saved.absolutePath() != QFileInfo(m_window.dataDirectory()).absoluteFilePath()
            || !DatedName.match(saved.fileName()).hasMatch())
            violate(QStringLiteral("the scan was saved as \"%1\"").arg(saved.filePath()));
        if (m_savedNames.contains(saved.fileName()))
            violate(QStringLiteral("the scan was saved over the earlier %1").arg(saved.fileName()));
        m_savedNames.insert(saved.fileName());
        if (QFileInfo::exists(m_workingPath))
            violate(QStringLiteral("the working file is still there after the save"));
        const Soak::RecordingCheck check = Soak::checkRecording(saved.filePath(), m_levels);
        for (const QString &problem : check.problems)
            violate(problem);
        if (check.records != passes)
            violate(QStringLiteral("%1 passes completed, %2 saved in %3")
                        .arg(passes)
                        .arg(check.records)
                        .arg(saved.fileName()));
        passesVerified += check.records;
    }

    MainWindow &m_window;
    const Soak::StepMagnitudes &m_levels;
    const char *m_stackBase;
    QString m_workingPath;
    QTimer m_sampler;
    QSet<QString> m_savedNames;
    qint64 m_readings = 0;
    QElapsedTimer m_sinceReading;
};

// Where the run stood once it had settled.
struct Settled {
    qint64 elapsedMs = 0;
    int cycles = 0;
    int deepestLoopLevel = 0;
    qint64 deepestStack = 0;
    Soak::ProcessMemory memory;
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
        connect(&window.readingCycle(), &ReadingCycle::passWrapped, this, [&] { ++passes; });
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
        SoakObserver observer(window, *levels, &stackBase);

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
        QVERIFY2(memory->peakKb <= settled->memory.peakKb + MemoryAllowanceKb,
                 qPrintable(QStringLiteral("peak RSS grew from %1 to %2 kB")
                                .arg(settled->memory.peakKb)
                                .arg(memory->peakKb)));
#endif
    }
};

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
