/*
 * Drives the scan engine through its commands and checks what a front end would see: signals,
 * banner, link state and files. The engine runs on a line in memory, so a test makes a fault by
 * silencing the radio, sending CLOSED or unplugging the line, and then lets the event loop run
 * until the engine has reacted. State that changes inside a command is checked right after the
 * call, the rest through waitUntil or a spy. Setting run forever or auto save decides whether the
 * engine goes on by itself or asks first, so these options are set before start().
 */
#include "EngineOnMemory.h"
#include "WaitUntil.h"

#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "platform/Formats.h"
#include "platform/ProgramTime.h"
#include "scans/RecordingFiles.h"
#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class ScanEngineTest : public QObject {
    Q_OBJECT
private slots:
    // The banner says what the link and the scan are doing, one after the
    // other, as each gets there.
    void bannerFollowsTheLinkAndTheScan()
    {
        EngineOnMemory e;
        e.engine.start();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        // The whole list is compared, so a text that is repeated, missing or out of order fails as
        // well as a wrong one.
        QCOMPARE(e.bannerTexts(),
                 (QStringList{QStringLiteral("Connecting - Step 1....."), QStringLiteral("Test Running....."),
                              QStringLiteral("Active Scan")}));
        // No event loop runs between the command and the check, so the banner has to change within
        // the call itself.
        e.engine.stopAfterPass();
        QCOMPARE(e.engine.banner().text(), QStringLiteral("Quitting After Loop"));
    }

    void runForeverSaysItWaitsToTryAgain()
    {
        EngineOnMemory e;
        e.radio.answersProbes = false;
        e.options.setRunForever(true);
        e.engine.start();
        QVERIFY(waitUntil(
            [&] { return e.engine.banner().text() == QStringLiteral("Connect Failed - Waiting....."); },
            LoginTimeoutMs));
        QCOMPARE(e.engine.banner().text(), QStringLiteral("Connect Failed - Waiting....."));
        // Waiting for the next try still counts as connecting: the link must not turn idle between
        // tries.
        QCOMPARE(e.engine.link().state(), LinkState::Connecting);
    }

    // While the link connects, what arrives is the login's to read: a
    // "CLOSED" then is an answer to a wake-up probe, and ends nothing.
    void closedWhileConnectingIsLeftToTheLogin()
    {
        EngineOnMemory e;
        e.radio.probeAnswer = "CLOSED";
        QSignalSpy ended(&e.engine, &ScanEngine::scanEnded);
        e.engine.start();
        // The SETUP command on the line shows that the login got past its probes although each
        // answer to them was CLOSED.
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
        e.engine.start();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        QSignalSpy ended(&e.engine, &ScanEngine::scanEnded);
        // Silenced first, so that no more readings are answered once CLOSED has gone out.
        e.radio.answersReadings = false;
        e.line->radioSends("\r\nCLOSED\r\n");
        QVERIFY(waitUntil([&] { return e.engine.link().isIdle(); }));
        QVERIFY(!e.engine.link().setupModeOpen());
        // This holds only in the short time between the link going idle and the scan ending, so it
        // is checked before waiting for scanEnded.
        QVERIFY(e.engine.scan().active());
        QVERIFY(ended.wait(LoginTimeoutMs));
        QVERIFY(waitUntil([&] { return e.engine.link().state() == LinkState::Connecting; }, LoginTimeoutMs));
    }

    // With no scan running, the radio leaving its setup mode is still
    // heard: the link may no longer scan on without a login.
    void closedAfterAStopLeavesNoOpenLink()
    {
        EngineOnMemory e;
        e.engine.start();
        QVERIFY(waitUntil([&] { return e.scanning(); }, LoginTimeoutMs));
        e.engine.stopAfterPass();
        QVERIFY(waitUntil([&] { return !e.engine.scan().active(); }, LoginTimeoutMs));
        // Stopping a scan keeps the login, which is what lets a later scan start without one.
        // CLOSED must therefore be noticed here even with no reading under way.
        QVERIFY(e.engine.link().setupModeOpen());
        e.line->radioSends("CLOSED\r\n");
        QVERIFY(waitUntil([&] { return !e.engine.link().setupModeOpen(); }));
        QVERIFY(e.engine.link().isIdle());
    }

    // What a front end learns of a scan as it starts: where its passes go
    // and what it measures with.
    void scanStartsWithItsRecordingAndWhatItMeasures()
    {
        EngineOnMemory e;
        e.options.setAttenuation(10);
        e.options.setSpeedChoice(2);
        e.engine.start();
        QVERIFY(e.started.wait(LoginTimeoutMs));
        const ScanStart start = e.started.first().first().value<ScanStart>();
        QCOMPARE(start.workingPath, QDir(e.dataDirectory()).filePath(RecordingFiles::WorkingFileName));
        QCOMPARE(start.device, QStringLiteral("memory1"));
        QCOMPARE(start.lineSpeed, 38400);
        QCOMPARE(start.lowTenths, 9022);
        QCOMPARE(start.highTenths, 9276);
        QCOMPARE(start.attenuationDb, 10);
        QCOMPARE(start.startedAt, e.engine.scan().startedAt());
        // With the default limits groups 2 to 9 are measured. The loop goes over the whole array,
        // so a group set by mistake at either end fails too.
        for (size_t group = 0; group < start.groupsMeasured.size(); ++group)
            QCOMPARE(start.groupsMeasured[group], group >= 2 && group < 10);
    }

    // Every pass comes with its record as the recording holds it: the
    // readings less the attenuation, the markers of the steps passed over.
    void eachPassComesWithItsRecord()
    {
        EngineOnMemory e;
        e.options.setAttenuation(5);
        QSignalSpy readings(&e.engine, &ScanEngine::readingTaken);
        e.engine.start();
        QVERIFY(waitUntil([&] { return e.passes.size() >= 2; }, LoginTimeoutMs));
        // The first reading is at step 32, the step of the lower limit. Its 80 must be the same
        // figure that the record holds below, so signal and file agree on the attenuation.
        QCOMPARE(readings.first().at(0).toInt(), 32);
        QCOMPARE(readings.first().at(1).toInt(), 80);
        // The spy counts from 0 and passes count from 1: index 0 is pass 1, with 1 record in the
        // file by then. Step 0 lies below the lower limit, so it holds a marker and no level.
        for (int index = 0; index < 2; ++index) {
            const CompletedPass pass = e.pass(index);
            QCOMPARE(pass.number, index + 1);
            QVERIFY(pass.recorded);
            QCOMPARE(pass.records, index + 1);
            QCOMPARE(pass.record.PassNumber, index + 1);
            QCOMPARE(pass.record.Attenuation, 5);
            QCOMPARE(pass.record.LastLevels[32], uint8_t(80));
            QCOMPARE(pass.record.LastLevels[0], PassLevels::OutsideLimits);
            QCOMPARE(pass.record.PassTime, formatCaptionTime(pass.startedAt).toLatin1());
        }
        // Records are numbered from 1, so record 2 is the pass at index 1. It is read from the
        // working file with the scan still running.
        QCOMPARE(e.engine.recording().readRecord(2)->LastLevels, e.pass(1).record.LastLevels);
    }

    // A stop saves the scan and says where; a new recording does the same
    // and goes on on the same login.
    void stopAndNewRecordingSayWhereTheScanWasSaved()
    {
        EngineOnMemory e;
        e.options.setAutoSaveScans(true);
        QSignalSpy saved(&e.engine, &ScanEngine::recordingSaved);
        e.engine.start();
        QVERIFY(e.passes.wait(LoginTimeoutMs));
        QVERIFY(e.engine.newRecording());
        QVERIFY(waitUntil([&] { return e.started.size() == 2; }, LoginTimeoutMs));
        QCOMPARE(e.ending(0), ScanEnding::Stopped);
        QCOMPARE(saved.size(), 1);
        const QString first = saved.first().at(0).toString();
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(e.dataDirectory()).absoluteFilePath());
        QVERIFY(QFileInfo(first).fileName() != RecordingFiles::WorkingFileName);
        // A recording is a row of records of one fixed size, so its length divided by that size
        // gives the number of passes.
        QCOMPARE(saved.first().at(1).toLongLong(), QFileInfo(first).size() / ScanRecord::Size);
        // Still a single attempt: the second scan started on the open link, without a new login.
        QCOMPARE(e.attempts.size(), 1);

        e.engine.stopAfterPass();
        QVERIFY(waitUntil([&] { return saved.size() == 2; }, LoginTimeoutMs));
        QVERIFY(saved.last().at(0).toString() != first);
        QCOMPARE(e.started.size(), 2);
        // With no scan running there is nothing to save and go on from, so the command is refused.
        QVERIFY(!e.engine.newRecording());
    }

    // The link lost under a scan is said with its cause, and so is the
    // login that brings it back.
    void linkLostAndBackWithItsCause_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<LinkLoss>("cause");
        QTest::newRow("the radio stops answering") << QStringLiteral("silence") << LinkLoss::NoReply;
        QTest::newRow("CLOSED") << QStringLiteral("closed") << LinkLoss::Closed;
        QTest::newRow("the device goes") << QStringLiteral("unplugged") << LinkLoss::DeviceGone;
        QTest::newRow("a password the radio did not take")
            << QStringLiteral("refused") << LinkLoss::LoginRefused;
    }
    // Each row loses the link once and gets it back. The fault is made from within readingTaken,
    // so it strikes in the middle of a scan; when the loss has been reported the handler does
    // nothing more, which leaves the second scan undisturbed.
    void linkLostAndBackWithItsCause()
    {
        QFETCH(QString, fault);
        QFETCH(LinkLoss, cause);
        EngineOnMemory e;
        e.options.setRunForever(true);
        QSignalSpy lost(&e.engine, &ScanEngine::linkLost);
        QSignalSpy back(&e.engine, &ScanEngine::linkRestored);
        // In the refused row no reading is ever answered after the login, and this is what tells
        // it from the silent row, where at least one reading came before the radio fell still.
        e.radio.answersReadings = fault != QLatin1String("refused");
        connect(&e.engine, &ScanEngine::readingTaken, this, [&] {
            if (!lost.isEmpty())
                return;
            if (fault == QLatin1String("silence"))
                e.radio.answersReadings = false;
            else if (fault == QLatin1String("closed")) {
                e.radio.answersReadings = false;
                e.line->radioSends("CLOSED\r\n");
            } else if (fault == QLatin1String("unplugged"))
                e.line->unplug(QStringLiteral("gone"));
        });
        e.engine.start();
        QVERIFY(lost.wait(LoginTimeoutMs));
        QCOMPARE(lost.first().first().value<LinkLoss>(), cause);
        // Only now can a scan succeed again; linkRestored then has to name the cause of the loss
        // it ends.
        e.radio.answersReadings = true;
        QVERIFY(back.wait(LoginTimeoutMs));
        QCOMPARE(back.first().first().value<LinkLoss>(), cause);
        QCOMPARE(e.ending(0), ScanEnding::LinkLost);
        QCOMPARE(lost.size(), 1);
    }

    // The working file of the last scan as a new one starts: its passes
    // kept under their dated name, or, declined, the file deleted.
    void workingFileFromBeforeIsKeptOrDiscarded()
    {
        EngineOnMemory e;
        ScanRecord left;
        // The saved name is made from this time, with the year put first: 10-30-2009 16:48:49
        // gives 2009-10-30_16-48-49.dat.
        left.PassTime = "10-30-2009  16:48:49";
        QFile working(QDir(e.dataDirectory()).filePath(RecordingFiles::WorkingFileName));
        QVERIFY(working.open(QIODevice::WriteOnly));
        working.write(encodeScanRecord(left) + encodeScanRecord(left));
        // Closed before the engine starts, so that both records are on disk when it looks for
        // leftovers.
        working.close();
        QSignalSpy kept(&e.engine, &ScanEngine::leftoverKept);
        QSignalSpy discarded(&e.engine, &ScanEngine::workingFileDiscarded);
        QSignalSpy offered(&e.engine, &ScanEngine::saveOffered);

        e.engine.start();
        QVERIFY(e.passes.wait(LoginTimeoutMs));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().first().toString(),
                 QDir(e.dataDirectory()).filePath(QStringLiteral("2009-10-30_16-48-49.dat")));
        QVERIFY(QFileInfo::exists(kept.first().first().toString()));

        // Auto save is off here, so the stop leads to an offer that has to be answered.
        e.engine.stopAfterPass();
        QVERIFY(offered.wait(LoginTimeoutMs));
        e.engine.declineSave();
        QVERIFY(e.engine.scanOnOpenLink());
        // The declined passes are gone by the time the next scan has started. That kept stays at 1
        // shows they were not put under a dated name as the leftover was.
        QCOMPARE(discarded.size(), 1);
        QCOMPARE(discarded.first().first().toString(), working.fileName());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(e.attempts.size(), 1);
    }

    void failedToConnectIsAskedAndAnswered_data()
    {
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // Without run forever a failed login ends in a question. No goes back to idle, where a start
    // is allowed; Yes tries again, so the link is busy and a start is not.
    void failedToConnectIsAskedAndAnswered()
    {
        QFETCH(bool, tryAgain);
        EngineOnMemory e;
        e.radio.answersProbes = false;
        QSignalSpy asked(&e.engine, &ScanEngine::retryQuestionAsked);
        QSignalSpy answered(&e.engine, &ScanEngine::retryQuestionAnswered);
        QSignalSpy idle(&e.engine, &ScanEngine::returnedToIdle);
        e.engine.start();
        QVERIFY(asked.wait(LoginTimeoutMs));
        QCOMPARE(asked.first().first().toInt(), 1);
        e.engine.answerRetryQuestion(tryAgain);
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().first().toBool(), tryAgain);
        // An answer nobody asked for changes nothing.
        e.engine.answerRetryQuestion(!tryAgain);
        // The second answer is the opposite of the first, so if it were accepted the count here
        // and the idle state below would both come out wrong.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(idle.size(), tryAgain ? 0 : 1);
        QCOMPARE(e.engine.link().isIdle(), !tryAgain);
        QCOMPARE(e.engine.startAllowed(), !tryAgain);
    }
};

// Gives the tests a QCoreApplication, enough for the event loop that signals and timers need, with
// no screen. The moc file is included below because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(ScanEngineTest)
#include "ScanEngineTest.moc"
