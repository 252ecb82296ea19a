#include "MemoryRadio.h"
#include "WaitUntil.h"

#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "radio/RadioConnection.h"
#include "scans/ScanController.h"
#include "settings/Profile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A whole login against a silent radio is about 14 s of the program's time.
constexpr int LoginTimeoutMs = 10000;

// The engine on a line in memory with a radio that answers, every wait at a
// hundredth of its time, recording into a data directory of its own.
struct EngineOnMemory {
    QTemporaryDir dir;
    Profile profile{dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    ProgramTime time{0.01};
    MemoryTransport *line = new MemoryTransport;
    MemoryRadio radio{*line};
    ScanEngine engine{profile, options, dir.filePath(QStringLiteral("Data")), time,
                      std::unique_ptr<RadioTransport>(line)};
    QSignalSpy banner{&engine.banner(), &StatusBanner::textChanged};

    EngineOnMemory()
    {
        QDir().mkdir(dir.filePath(QStringLiteral("Data")));
        engine.choosePort(1);
    }

    QStringList bannerTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &change : banner)
            texts << change.first().toString();
        return texts;
    }
    bool scanning() { return engine.scan().active() && engine.link().state() == LinkState::Running; }
};

}  // namespace

class ScanEngineTest : public QObject {
    Q_OBJECT
private slots:
    // The banner says what the link and the scan are doing, one after the
    // other, as each gets there.
    void bannerFollowsTheLinkAndTheScan()
    {
        EngineOnMemory e;
        e.engine.connection().startConnectionByUser();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        QCOMPARE(e.bannerTexts(),
                 (QStringList{QStringLiteral("Connecting - Step 1....."), QStringLiteral("Test Running....."),
                              QStringLiteral("Active Scan")}));
        e.engine.scans().stopAfterPass();
        QCOMPARE(e.engine.banner().text(), QStringLiteral("Quitting After Loop"));
    }

    void runForeverSaysItWaitsToTryAgain()
    {
        EngineOnMemory e;
        e.radio.answersProbes = false;
        e.options.setRunForever(true);
        e.engine.connection().startConnection();
        QVERIFY(waitUntil(
            [&] { return e.engine.banner().text() == QStringLiteral("Connect Failed - Waiting....."); },
            LoginTimeoutMs));
        QCOMPARE(e.engine.banner().text(), QStringLiteral("Connect Failed - Waiting....."));
        QCOMPARE(e.engine.link().state(), LinkState::Connecting);
    }

    // While the link connects, what arrives is the login's to read: a
    // "CLOSED" then is an answer to a wake-up probe, and ends nothing.
    void closedWhileConnectingIsLeftToTheLogin()
    {
        EngineOnMemory e;
        e.radio.probeAnswer = "CLOSED";
        QSignalSpy ended(&e.engine.scans(), &ScanController::scanEnded);
        e.engine.connection().startConnection();
        QVERIFY(waitUntil([&] { return e.line->written().contains("SETUP\r"); }, LoginTimeoutMs));
        QCOMPARE(e.engine.link().state(), LinkState::Connecting);
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        QCOMPARE(ended.size(), 0);
    }

    // "CLOSED" during a scan leaves the link idle at once; the scan ends a
    // moment later, and a new connection follows.
    void closedWhileScanningLeavesTheLinkIdleAtOnce()
    {
        EngineOnMemory e;
        e.engine.connection().startConnection();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        QSignalSpy ended(&e.engine.scans(), &ScanController::scanEnded);
        e.radio.answersReadings = false;
        e.line->radioSends("\r\nCLOSED\r\n");
        QVERIFY(waitUntil([&] { return e.engine.link().isIdle(); }));
        QVERIFY(!e.engine.link().setupModeOpen());
        QVERIFY(e.engine.scan().active());
        QVERIFY(ended.wait(LoginTimeoutMs));
        QVERIFY(waitUntil([&] { return e.engine.link().state() == LinkState::Connecting; }, LoginTimeoutMs));
    }

    // With no scan running, the radio leaving its setup mode is still
    // heard: the link may no longer scan on without a login.
    void closedAfterAStopLeavesNoOpenLink()
    {
        EngineOnMemory e;
        e.engine.connection().startConnection();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        e.engine.scans().stopAfterPass();
        QVERIFY(waitUntil([&] { return !e.engine.scan().active(); }, LoginTimeoutMs));
        QVERIFY(e.engine.link().setupModeOpen());
        e.line->radioSends("CLOSED\r\n");
        QVERIFY(waitUntil([&] { return !e.engine.link().setupModeOpen(); }));
        QVERIFY(e.engine.link().isIdle());
    }
};

QTEST_GUILESS_MAIN(ScanEngineTest)
#include "ScanEngineTest.moc"
