/*
 * Runs scans against the radio in memory and reads back from disk the two files kept beside a
 * recording: the account, which says what was measured and with what, and the events, which hold
 * the outages. A test sets its options and faults on an EngineOnMemory of its own, starts the
 * engine and waits for its signals before it reads the results. Spies are set up before the step
 * that makes their signals come, or the counts would be short. While a scan runs the paths derive
 * from the working file, after a save from the name the signal gives.
 */
#include "EngineOnMemory.h"
#include "WaitUntil.h"

#include "recordings/EventsFile.h"
#include "recordings/RecordingChecksum.h"
#include "recordings/RecordingMeta.h"
#include "recordings/RecordingVerify.h"
#include "recordings/SidecarFiles.h"
#include "scans/RecordingFiles.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

namespace {

// Text a user may type into a profile, each piece of it trouble somewhere.
const QString HostileSite = QStringLiteral("<script>\"Hill\" Farm</script>");

// Replaces whatever the file held. A failed open marks the test as failed but returns only from
// this helper, so the caller still runs on; the text reaches the disk when the QFile closes at the
// end.
void writeProfile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Pass times are to the second in the sidecars.
QDateTime toTheSecond(const QDateTime &time)
{
    // Drops the milliseconds, so 16:48:49.730 becomes 16:48:49, as a time read back from a sidecar
    // has it.
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
}

}  // namespace

class RecordingEvidenceTest : public QObject {
    Q_OBJECT
private slots:
    // The account is written as the scan starts, with the events file empty beside it, and
    // completed at the save, which takes both along.
    void scanWritesItsAccountAndCompletesItAtTheSave()
    {
        EngineOnMemory e;
        // One coordinate is a number and the other a word, so a single profile shows both
        // outcomes: the latitude is taken over, the longitude is left empty and reported.
        writeProfile(e.profile.path(), "[Site]\nName=" + HostileSite.toUtf8()
                                           + "\nAntenna=Yagi\nLatitude=52.37612\nLongitude=east\n");
        e.options.setAttenuation(10);
        e.options.setSpeedChoice(2);
        e.options.setAutoSaveScans(true);
        QSignalSpy problems(&e.engine, &ScanEngine::sidecarProblem);
        QSignalSpy saved(&e.engine, &ScanEngine::recordingSaved);
        e.engine.start();
        QVERIFY(e.started.wait(LoginTimeoutMs));
        const QString working = e.engine.recording().workingPath();
        const SidecarPaths beside = sidecarPaths(working);
        const MetaReading atStart = readRecordingMeta(beside.meta);
        QCOMPARE(atStart.status, MetaReading::Status::Read);
        const RecordingMeta &meta = *atStart.meta;
        QCOMPARE(meta.site.name, HostileSite);
        QCOMPARE(meta.site.antenna, QStringLiteral("Yagi"));
        QCOMPARE(meta.site.latitude, 52.37612);
        QVERIFY(!meta.site.longitude);
        QCOMPARE(meta.programVersion, QStringLiteral(SPECTRUMSCOPE_VERSION));
        QCOMPARE(meta.device, QStringLiteral("memory1"));
        QCOMPARE(meta.lineSpeed, 38400);
        QCOMPARE(meta.lowTenths, 9022);
        QCOMPARE(meta.highTenths, 9276);
        QCOMPARE(meta.attenuationDb, 10);
        QCOMPARE(meta.groups, e.started.first().first().value<ScanStart>().groupsMeasured);
        QCOMPARE(meta.zones.size(), size_t(1));
        QCOMPARE(meta.zones.front().zone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        // The size of a missing file is 0 too, so the next check is needed to show that the file
        // is there.
        QCOMPARE(QFileInfo(beside.events).size(), 0);
        QVERIFY(QFileInfo(beside.events).isFile());
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().first().toString().contains(QStringLiteral("Longitude=east")));

        // With two passes or more, the first and last pass times of the account come from
        // different passes.
        QVERIFY(waitUntil([&] { return e.passes.size() >= 2; }, LoginTimeoutMs));
        e.engine.stopAfterPass();
        QVERIFY(saved.wait(LoginTimeoutMs));
        const QString recording = saved.first().first().toString();
        // Copied, because the reading it is taken from is a temporary that ends with this
        // statement.
        const RecordingMeta account = *readRecordingMeta(sidecarPaths(recording).meta).meta;
        QCOMPARE(account.recording, QFileInfo(recording).fileName());
        QCOMPARE(account.passes, saved.first().at(1).toLongLong());
        QCOMPARE(account.sha256, fileSha256(recording).sha256);
        QCOMPARE(account.firstPassUtc, toTheSecond(e.pass(0).startedAt));
        QCOMPARE(account.lastPassUtc, toTheSecond(e.pass(e.passes.size() - 1).startedAt));
        QCOMPARE(int(verifyRecording(recording).outcome), int(Verification::Outcome::AsSaved));
        QVERIFY(QFileInfo(sidecarPaths(recording).events).isFile());
        // The sidecars must have moved with the recording: a copy left under the working name
        // would be taken for the next scan's.
        QVERIFY(!QFile::exists(beside.meta));
        QVERIFY(!QFile::exists(beside.events));
        QCOMPARE(problems.size(), 1);
    }

    // An outage is known whole once the next pass is in: it goes into the events of the recording
    // that goes on, with its cause and the time from the last pass before it.
    void outageIsWrittenWhereTheScanGoesOn_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<OutageCause>("cause");
        QTest::newRow("no reply") << false << OutageCause::NoReply;
        QTest::newRow("CLOSED") << true << OutageCause::Closed;
    }
    // The test gives no command after start(): with run forever set, the engine has to log in and
    // scan again by itself. That makes two recordings, the one saved at the loss and the one in
    // progress.
    void outageIsWrittenWhereTheScanGoesOn()
    {
        QFETCH(bool, closed);
        QFETCH(OutageCause, cause);
        EngineOnMemory e;
        e.options.setRunForever(true);
        QSignalSpy lost(&e.engine, &ScanEngine::linkLost);
        QSignalSpy saved(&e.engine, &ScanEngine::recordingSaved);
        e.engine.start();
        QVERIFY(e.passes.wait(LoginTimeoutMs));
        // Both rows silence the readings; only the CLOSED sent as well makes the cause differ.
        e.radio.answersReadings = false;
        if (closed)
            e.line->radioSends("CLOSED\r\n");
        QVERIFY(lost.wait(LoginTimeoutMs));
        // Taken while the radio is still silent, so no pass of the next scan can be counted. With
        // 3 passes before the loss they are numbers 0 to 2 in the spy, and pass(passesBefore),
        // number 3, is the first one after it.
        const QDateTime lastBefore = e.pass(e.passes.size() - 1).startedAt;
        const qsizetype passesBefore = e.passes.size();
        e.radio.answersReadings = true;
        QVERIFY(waitUntil([&] { return e.started.size() == 2 && e.passes.size() > passesBefore; },
                          LoginTimeoutMs));

        QCOMPARE(saved.size(), 1);
        QCOMPARE(QFileInfo(sidecarPaths(saved.first().first().toString()).events).size(), 0);
        // The outage belongs to the recording in progress, so it is looked up beside the working
        // file; the events of the saved one stay empty.
        const EventsReading events =
            readRecordingEvents(sidecarPaths(e.engine.recording().workingPath()).events);
        QCOMPARE(events.damagedCount, 0);
        QCOMPARE(events.outages.size(), size_t(1));
        const OutageEvent &outage = events.outages.front();
        QCOMPARE(outage.cause, cause);
        QCOMPARE(outage.lastPassUtc, toTheSecond(lastBefore));
        // The pass before the loss is in the other recording and has no number in this one, so
        // only its time is given.
        QVERIFY(!outage.lastPass);
        QCOMPARE(outage.nextPass, 1);
        QCOMPARE(outage.nextPassUtc, toTheSecond(e.pass(passesBefore).startedAt));
        QVERIFY(outage.time <= *outage.nextPassUtc);
        // The offset is the one in force at the time of the outage, which daylight saving can make
        // differ from the present one.
        QCOMPARE(outage.utcOffsetSeconds, outage.time.toLocalTime().offsetFromUtc());
    }

    // A directory where the account goes: said at the first scan, not again at the next, and the
    // scans record as ever.
    void accountTheDiskRefusesIsSaidOnceAndTheScansGoOn()
    {
        EngineOnMemory e;
        e.options.setAutoSaveScans(true);
        const SidecarPaths beside = sidecarPaths(e.engine.recording().workingPath());
        // A directory of that name cannot be opened for writing as a file, which makes the account
        // fail while the rest of the data directory stays usable.
        QVERIFY(QDir().mkdir(beside.meta));
        QSignalSpy problems(&e.engine, &ScanEngine::sidecarProblem);
        QSignalSpy saved(&e.engine, &ScanEngine::recordingSaved);
        e.engine.start();
        QVERIFY(e.passes.wait(LoginTimeoutMs));
        // The number of messages from the first scan is not fixed, so it is kept here and must be
        // unchanged once the second scan has a pass.
        const qsizetype said = problems.size();
        QVERIFY(said >= 1);
        for (const QList<QVariant> &problem : problems)
            QVERIFY2(problem.first().toString().contains(QStringLiteral("lastScan.meta.json")),
                     qPrintable(problem.first().toString()));
        QVERIFY(e.engine.newRecording());
        QVERIFY(waitUntil([&] { return saved.size() == 1 && e.started.size() == 2; }, LoginTimeoutMs));
        const qsizetype passesBefore = e.passes.size();
        QVERIFY(waitUntil([&] { return e.passes.size() > passesBefore; }, LoginTimeoutMs));
        QCOMPARE(problems.size(), said);
        QVERIFY(e.pass(e.passes.size() - 1).recorded);
        QVERIFY(QFileInfo(beside.meta).isDir());
        QVERIFY(QFileInfo(beside.events).isFile());
    }
};

QTEST_GUILESS_MAIN(RecordingEvidenceTest)
#include "RecordingEvidenceTest.moc"
