#include "RadioSimProcess.h"
#include "Recorder.h"
#include "RecorderLog.h"
#include "SoakChecks.h"
#include "SoakObserver.h"

#include "engine/ScanEngine.h"
#include "model/ScanStatus.h"
#include "platform/LoopLevelProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Handed to soakSeconds() as the default length. At 120 s the budget below is 120000 ms, in which
// the 7 s timer can fire about 17 times.
constexpr int DefaultSoakSeconds = 120;
// Now and then a new recording is asked for, as SIGHUP asks for it.
constexpr int NewRecordingEveryMs = 7000;
// Lines a scan may bring to the log: connected, logged in, scan started,
// ended and saved, and an error or two of the fault that ended it.
constexpr int LogLinesPerScan = 8;
// Given to both the simulator and the recorder, and later searched for in the log, so it must be a
// text that no ordinary log line contains.
const QByteArray Password = "Soak-PW";

using Soak::FaultPollMs;
using Soak::FinalPassTimeoutMs;
using Soak::MaxLoopLevel;
using Soak::Settled;
using Soak::SettlingShare;
using Soak::StackAllowanceBytes;
using Soak::StallProgramMs;

// The optional number at the end allows for several recordings named for the same second.
// lastScan.dat, the working file, does not match and so is not counted as saved.
const QRegularExpression DatedName(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));

}  // namespace

// The recorder left alone with the simulated radio while the radio and the
// line go through every fault they can produce, the device vanishing and
// coming back among them, and a new recording asked for every few seconds:
// the checks the window's soak makes, made of the recorder.
class RecorderSoakTest : public QObject {
    Q_OBJECT

private slots:
    void recordsThroughEveryFault()
    {
        const char stackBase = 0;
        const int seconds = Soak::soakSeconds(DefaultSoakSeconds);
        const double scale = Soak::soakTimeScale();
        const std::optional<Soak::StepMagnitudes> levels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(Soak::LevelOptions));
        QVERIFY2(levels, "radio-sim did not print its levels");

        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("radio"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkdir(data));
        RadioSimProcess radio;
        QVERIFY(radio.start(Soak::faultOptions(link)
                            + QStringList{QStringLiteral("--password"), QString::fromLatin1(Password)}));

        QFile logFile(dir.filePath(QStringLiteral("log")));
        QVERIFY(logFile.open(QIODevice::WriteOnly));
        RecorderArguments arguments;
        arguments.devicePath = link;
        std::optional<RecorderLog> log(std::in_place, logFile.handle(), RecorderLog::Style::Plain, false);
        Recorder recorder(arguments, Password, data, *log, scale);
        QSignalSpy finished(&recorder, &Recorder::finished);
        QCOMPARE(recorder.start(), std::nullopt);
        ScanEngine &engine = recorder.engine();
        std::optional<SoakObserver> observer(std::in_place, engine, *levels, &stackBase);
        int newRecordings = 0;
        QTimer newRecording;
        connect(&newRecording, &QTimer::timeout, this, [&] {
            newRecordings += engine.scan().active();
            recorder.startNewRecording();
        });
        newRecording.start(NewRecordingEveryMs);

        QElapsedTimer clock;
        clock.start();
        const qint64 budgetMs = qint64(seconds) * 1000;
        const qint64 stallMs = ProgramTime(scale).scaled(StallProgramMs);
        std::optional<Settled> settled;
        QStringList missingKinds = Soak::FaultKinds;
        QElapsedTimer faultPoll;
        faultPoll.start();
        while (observer->violations.isEmpty()) {
            Soak::runEventsFor(100);
            if (observer->msSinceReading() > stallMs)
                QFAIL(qPrintable(QStringLiteral("no reading for %1 s").arg(stallMs / 1000)));
            if (!missingKinds.isEmpty() && faultPoll.elapsed() >= FaultPollMs) {
                faultPoll.restart();
                const QStringList seen = radio.eventKinds();
                missingKinds.removeIf([&](const QString &kind) { return seen.contains(kind); });
            }
            if (!settled && missingKinds.isEmpty() && clock.elapsed() >= budgetMs / SettlingShare) {
                const std::optional<Soak::ProcessMemory> memory = Soak::processMemory();
                QVERIFY(memory);
                settled = Settled{clock.elapsed(), observer->scansStarted, LoopLevelProbe::deepest(),
                                  observer->deepestStack, *memory};
            }
            if (!settled && clock.elapsed() >= budgetMs)
                QFAIL(qPrintable(QStringLiteral("radio-sim injected no %1 in %2 s")
                                     .arg(missingKinds.join(QStringLiteral(", ")))
                                     .arg(seconds)));
            if (settled
                && clock.elapsed() >= settled->elapsedMs + budgetMs * (SettlingShare - 1) / SettlingShare)
                break;
        }
        QVERIFY2(observer->violations.isEmpty(), qPrintable(observer->violations.join(u'\n')));
        newRecording.stop();

        // Still scanning: a whole pass more of readings arrives.
        const qint64 readingsBefore = observer->readings();
        QVERIFY2(Soak::runEventsUntil(
                     [&] { return engine.scan().active() && observer->readings() >= readingsBefore + 128; },
                     FinalPassTimeoutMs),
                 "the scans have stopped");
        const std::optional<Soak::ProcessMemory> memory = Soak::processMemory();
        QVERIFY(memory);
        const int scans = observer->scansStarted;
        const qint64 completed = observer->passesCompleted;
        const int deepestLoopLevel = LoopLevelProbe::deepest();
        const qint64 deepestStack = observer->deepestStack;
        const QSet<QString> savedWhileRunning = observer->savedNames();
        const qint64 elapsedMs = clock.elapsed();
        // The last scan is checked below, as the recorder leaves it.
        observer.reset();

        recorder.terminate(QStringLiteral("the soak is over"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        // The last scan is saved too, unless it ended before its first pass
        // and left its working file empty.
        QCOMPARE(QFileInfo(QDir(data).filePath(QStringLiteral("lastScan.dat"))).size(), 0);

        // Every pass completed is on disk, in whole recordings of the radio's
        // own levels, each saved under a name of its own.
        const QStringList dated =
            QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files).filter(DatedName);
        QVERIFY(QSet<QString>(dated.begin(), dated.end()).contains(savedWhileRunning));
        QVERIFY(dated.size() - savedWhileRunning.size() <= 1);
        qint64 recorded = 0;
        for (const QString &name : dated) {
            const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), *levels);
            QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
            recorded += check.records;
        }
        QCOMPARE(recorded, completed);

        // One line per event, the pass count at most once a minute of the
        // recorder's time, and the password never.
        log.reset();
        logFile.close();
        QFile written(logFile.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(written.readAll());
        const QStringList lines = logText.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!logText.contains(QString::fromLatin1(Password)));
        QVERIFY2(lines.size() <= LogLinesPerScan * scans + 4, qPrintable(QString::number(lines.size())));
        QVERIFY(lines.filter(QStringLiteral(" recorded, ")).size()
                <= elapsedMs / ProgramTime(scale).scaled(Recorder::PassCountLogMs) + 1);
        QCOMPARE(lines.filter(QStringLiteral(" saved ")).size(), dated.size());

        const QMap<QString, int> faults = Soak::countByKind(radio.eventKinds());
        QStringList faultFigures;
        for (auto it = faults.begin(); it != faults.end(); ++it)
            faultFigures.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
        std::printf(
            "recorder soak: %d s at time scale %.2f\n"
            "recorder soak: scans %d (%d when settled), new recordings asked for %d\n"
            "recorder soak: faults injected: %s\n"
            "recorder soak: passes recorded %lld in %lld recordings, %lld log lines\n"
            "recorder soak: peak RSS %lld kB when settled, %lld kB at the end\n"
            "recorder soak: deepest event loop level %d, deepest stack %lld bytes (%lld when settled)\n",
            int(elapsedMs / 1000), scale, scans, settled->cycles, newRecordings,
            qPrintable(faultFigures.join(QStringLiteral(", "))), static_cast<long long>(recorded),
            static_cast<long long>(dated.size()), static_cast<long long>(lines.size()),
            static_cast<long long>(settled->memory.peakKb), static_cast<long long>(memory->peakKb),
            deepestLoopLevel, static_cast<long long>(deepestStack),
            static_cast<long long>(settled->deepestStack));
        std::fflush(stdout);

        QVERIFY(scans > settled->cycles);
        QVERIFY(newRecordings > 0);
        QVERIFY2(deepestLoopLevel <= MaxLoopLevel, qPrintable(QString::number(deepestLoopLevel)));
        QCOMPARE(deepestLoopLevel, settled->deepestLoopLevel);
        QVERIFY2(deepestStack <= settled->deepestStack + StackAllowanceBytes,
                 qPrintable(QString::number(deepestStack)));
#if SOAK_CHECK_MEMORY
        QVERIFY2(memory->peakKb <= settled->memory.peakKb + Soak::MemoryAllowanceKb,
                 qPrintable(QStringLiteral("peak RSS grew from %1 to %2 kB")
                                .arg(settled->memory.peakKb)
                                .arg(memory->peakKb)));
#endif
    }
};

// A QCoreApplication is enough here too, and it supplies the event loop on which the recorder and
// the timer depend.
QTEST_GUILESS_MAIN(RecorderSoakTest)
#include "RecorderSoakTest.moc"
