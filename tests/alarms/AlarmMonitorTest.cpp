#include "MemoryTransport.h"
#include "WaitUntil.h"

#include "alarms/AlarmMonitor.h"
#include "alarms/AlarmWatcher.h"
#include "alarms/MaskMaking.h"
#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "recordings/EventsFile.h"
#include "recordings/RecordingReader.h"
#include "recordings/SidecarFiles.h"
#include "settings/Profile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(AlarmEvent)

namespace {

constexpr int LoginTimeoutMs = 10000;
constexpr int CarrierStep = 71;  // 910.0 MHz, in Grp 3
constexpr int Grp3 = 4;

// A radio in memory whose band is quiet at -110 dBm but for a carrier at 910.0 MHz of -60 dBm
// in the passes given. A request for a lower frequency than the one before begins a pass.
struct CarrierRadio {
    MemoryTransport &line;
    std::vector<int> carrierPasses;
    int pass = 0;
    double lastMhz = 1e9;

    CarrierRadio(MemoryTransport &memoryLine, std::vector<int> passes)
        : line(memoryLine), carrierPasses(std::move(passes))
    {
        line.onWrite = [this](const QByteArray &bytes) { answer(bytes); };
    }

    void answer(const QByteArray &bytes)
    {
        if (bytes == "\r\n")
            line.radioSends("\r\nSETUP>");
        if (!bytes.startsWith("RX "))
            return;
        const QByteArray mhz = bytes.mid(3, bytes.indexOf('\r') - 3);
        if (mhz.toDouble() < std::exchange(lastMhz, mhz.toDouble()))
            ++pass;
        const bool carrier =
            mhz == Band::stepMHzText(CarrierStep)
            && std::find(carrierPasses.begin(), carrierPasses.end(), pass) != carrierPasses.end();
        line.radioSends("RX " + mhz + " \r\n" + (carrier ? "-60" : "-110") + " dBm\r\nSETUP>");
    }
};

// The engine on that radio, every wait at a hundredth of its time, recording into a data
// directory of its own, and the monitor on the engine.
struct MonitoredScan {
    QTemporaryDir dir;
    Profile profile{dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    ProgramTime time{0.01};
    MemoryTransport *line = new MemoryTransport;
    CarrierRadio radio;
    ScanEngine engine{profile, options, dataDirectory(), time, std::unique_ptr<RadioTransport>(line)};
    AlarmMonitor monitor{engine};
    QSignalSpy events{&monitor, &AlarmMonitor::alarmEvent};
    QSignalSpy passes{&engine, &ScanEngine::passCompleted};

    explicit MonitoredScan(std::vector<int> carrierPasses) : radio(*line, std::move(carrierPasses))
    {
        QDir().mkdir(dataDirectory());
        engine.choosePort(1);
    }

    QString dataDirectory() const { return dir.filePath(QStringLiteral("Data")); }
    QString working() const { return QDir(dataDirectory()).filePath(QStringLiteral("lastScan.dat")); }
    AlarmEvent event(qsizetype index) const { return events.at(index).first().value<AlarmEvent>(); }
    bool scanTo(qsizetype passCount)
    {
        engine.start();
        return waitUntil([&] { return passes.size() >= passCount; }, LoginTimeoutMs * 3);
    }
};

// The alarms of the recording at the path worked out afresh from its records.
std::vector<AlarmEvent> eventsOfRecording(const QString &path, const LimitMask &mask)
{
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None)
        return {};
    AlarmWatcher watcher(mask);
    std::vector<AlarmEvent> events;
    for (qint64 position = 1; position <= reader.recordCount(); ++position) {
        const std::optional<ScanRecord> record = reader.readRecord(position);
        if (!record)
            break;
        for (const AlarmEvent &event :
             watcher.addPass(record->LastLevels, position, parsePassTime(record->PassTime)))
            events.push_back(event);
    }
    return events;
}

}  // namespace

// The alarm watcher on the engine's passes: what it says, what it keeps beside the recording,
// and that both are what a later reading of the recording finds.
class AlarmMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void carrierForThreePassesBeginsAndEndsOneAlarm()
    {
        MonitoredScan scan({5, 6, 7});
        scan.monitor.setMask(flatMask(-90));
        QVERIFY(scan.scanTo(12));
        QCOMPARE(scan.events.size(), 2);
        const AlarmEvent begin = scan.event(0), end = scan.event(1);
        QCOMPARE(begin.kind, AlarmEvent::Kind::Begin);
        QCOMPARE(begin.group, Grp3);
        QCOMPARE(begin.strongest, (MaskReading{CarrierStep, -60, -90.0}));
        QCOMPARE(begin.firstPass, 5);
        QCOMPARE(begin.lastPass, 6);
        QCOMPARE(end.kind, AlarmEvent::Kind::End);
        QCOMPARE(end.firstPass, 5);
        QCOMPARE(end.lastPass, 7);
        QVERIFY(!scan.monitor.inAlarm(Grp3));
        QCOMPARE(scan.events.first().at(1).toString(), scan.working());

        // Kept beside the working file as each was said, and what its records give afterwards.
        const EventsReading kept = readRecordingEvents(sidecarPaths(scan.working()).events);
        QCOMPARE(kept.alarms, (std::vector<AlarmEvent>{begin, end}));
        scan.engine.endScanNow();
        QCOMPARE(eventsOfRecording(scan.working(), flatMask(-90)), kept.alarms);
    }

    void singlePassSpikeRaisesNoAlarm()
    {
        MonitoredScan scan({4});
        scan.monitor.setMask(flatMask(-90));
        QVERIFY(scan.scanTo(8));
        QCOMPARE(scan.events.size(), 0);
        QVERIFY(readRecordingEvents(sidecarPaths(scan.working()).events).alarms.empty());
    }

    // An events file that cannot be written is said once; the events are still said, and the
    // scan goes on.
    void eventsFileThatCannotBeWrittenIsSaidOnce()
    {
        MonitoredScan scan({3, 4, 5});
        QVERIFY(QDir().mkpath(sidecarPaths(scan.working()).events));
        QSignalSpy problems(&scan.monitor, &AlarmMonitor::eventsFileProblem);
        scan.monitor.setMask(flatMask(-90));
        QVERIFY(scan.scanTo(12));
        QCOMPARE(scan.events.size(), 2);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().first().toString().contains(QStringLiteral("lastScan.events.jsonl")),
                 qPrintable(problems.first().first().toString()));
        QVERIFY(scan.engine.scan().active());
    }

    // A mask given while a scan runs is watched from the next whole pass; none watches nothing.
    void maskChangedDuringTheScan()
    {
        MonitoredScan scan({1, 2, 3, 4, 5, 6});
        QVERIFY(scan.scanTo(1));
        QSignalSpy restarts(&scan.monitor, &AlarmMonitor::watchRestarted);
        scan.monitor.setMask(flatMask(-90));
        QCOMPARE(restarts.size(), 1);
        QVERIFY(waitUntil([&] { return scan.events.size() == 1; }, LoginTimeoutMs));
        QVERIFY(scan.event(0).firstPass > 1);
        QVERIFY(scan.monitor.inAlarm(Grp3));
        scan.monitor.setMask(std::nullopt);
        QVERIFY(!scan.monitor.inAlarm(Grp3));
        const qsizetype passes = scan.passes.size();
        QVERIFY(waitUntil([&] { return scan.passes.size() >= passes + 6; }, LoginTimeoutMs));
        QCOMPARE(scan.events.size(), 1);
    }
};

QTEST_GUILESS_MAIN(AlarmMonitorTest)
#include "AlarmMonitorTest.moc"
