/*
 * Runs live scans from the window against a radio whose levels are known, and reads the recordings
 * back from the data directory. The arguments given to ScanningWindow make that radio fall silent
 * or close after a number of replies, and the settings text turns on automatic saving or endless
 * reconnection. The tests press the window's buttons, poll its state with waitUntil and hand the
 * records to verifyPasses, which compares each step with the radio's own levels. Saved files are
 * looked up only after the scan has ended or a file has appeared in saved().
 */
#include "ScanningWindow.h"
#include "WaitUntil.h"
#include "model/LinkStatus.h"
#include "platform/LoopLevelProbe.h"

#include "recordings/RecordingReader.h"
#include "scans/Playback.h"
#include "scans/RecordingFiles.h"

#include "platform/UpDown.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Each record as a whole pass of the default span: numbered by its place,
// its own start time, and at every step either the radio's level at that
// very step or the marker of a step outside the limits.
void verifyPasses(const QList<ScanRecord> &records, const QList<int> &levels)
{
    // The levels are indexed by step further down, so their number is settled before the loop.
    QCOMPARE(levels.size(), 192);
    std::optional<QDateTime> previous;
    for (qsizetype n = 0; n < records.size(); ++n) {
        const ScanRecord &record = records[n];
        // Pass numbers start at 1 in each recording, so the record at index 0 must say 1.
        QCOMPARE(record.PassNumber, int32_t(n + 1));
        QCOMPARE(record.Attenuation, 0);
        const std::optional<QDateTime> started = parsePassTime(record.PassTime);
        QVERIFY(started);
        // Equal times are accepted: the time text counts whole seconds, and two short passes can
        // start within the same one. Only a step backwards fails.
        QVERIFY(!previous || *previous <= *started);
        previous = started;
        for (int step = 0; step < 192; ++step) {
            // The limits of the default span take in steps 32 to 159, which makes 128 measured
            // steps a pass. The reply counts given to the radio in the tests below are best read
            // against that number.
            const bool inside = step >= 32 && step < 160;
            // A level is stored without its sign: -58 becomes 58. Steps 31 and 160, just outside
            // the limits, must hold 201.
            const uint8_t expected = inside ? static_cast<uint8_t>(-levels[step]) : uint8_t{201};
            QCOMPARE(record.LastLevels[step], expected);
            // The radio's levels stay the same from pass to pass, so peak and average must equal
            // the last level.
            QCOMPARE(record.PeakLevels[step], expected);
            QCOMPARE(record.AverageLevels[step], expected);
        }
    }
}

}  // namespace

class LiveScanTest : public QObject {
    Q_OBJECT
private slots:
    void stoppedScanIsRecordedPassByPass()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        QVERIFY(s.startScanning());
        // The count takes in the pass under way. A stop lets that pass finish, so a count of 3
        // here promises at least three whole records below.
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 3; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));

        QCOMPARE(s.saved().size(), 1);
        // Saving must leave no working file behind; the passes are then found under the saved name
        // alone.
        QVERIFY(!s.data().exists(RecordingFiles::WorkingFileName));
        const QList<ScanRecord> records = recordsOf(s.data().filePath(s.saved().first()));
        QVERIFY(records.size() >= 3);
        verifyPasses(records, s.levels);
        // The saved recording is open, its last pass selected.
        QCOMPARE(s.window().scanStatus().replayMaximum(), records.size());
        QCOMPARE(s.window().scanStatus().replayValue(), records.size());
        QCOMPARE(s.window().linkStatus().state(), LinkState::Idle);
        // The link is idle but its port stays open, which is what lets "Scan" go on without a new
        // login.
        QVERIFY(s.window().engine().portState().open);
        QVERIFY(s.button("cmdScan")->isEnabled());
        QVERIFY(s.window().close());
    }

    // After a stop the radio is still in its setup mode on the open port:
    // "Scan" scans there at once, replies and all, with no new login.
    void scanAfterAStopGoesOnOnTheOpenLink()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 2; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        QVERIFY(s.button("cmdScan")->isEnabled());
        // The logins are counted in what the radio received, so a login that the window made
        // without showing it would still be noticed.
        const qsizetype logins = s.radio.receivedBytes().count("PASS RJ36");

        s.button("cmdScan")->click();
        // Checked with no wait in between: the click itself must have started the scan and
        // switched the button off.
        QVERIFY(s.window().scanStatus().active());
        QCOMPARE(s.window().linkStatus().state(), LinkState::Running);
        QVERIFY(!s.button("cmdScan")->isEnabled());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 3; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36"), logins);
        QCOMPARE(s.saved().size(), 2);
        // Each scan has a file of its own, and verifyPasses expects numbering from 1 in both, so a
        // second scan that went on counting from the first would fail.
        for (const QString &saved : s.saved()) {
            const QList<ScanRecord> records = recordsOf(s.data().filePath(saved));
            QVERIFY(records.size() >= 2);
            verifyPasses(records, s.levels);
        }
    }

    // Where the radio may have left its setup mode, or no link was ever
    // made, "Scan" has nothing to scan on.
    void scanIsOffWithoutARadioInSetupMode_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QByteArray>("settings");
        // An empty fault list also tells the test not to connect at all.
        QTest::newRow("no link yet") << QStringList() << QByteArray();
        QTest::newRow("the radio stopped answering")
            << QStringList{QStringLiteral("--silent-after"), QStringLiteral("300")}
            << QByteArray("AutoSaveScan=1\n");
        QTest::newRow("the radio left its setup mode")
            << QStringList{QStringLiteral("--closed-after"), QStringLiteral("300")}
            << QByteArray("AutoSaveScan=1\n");
    }
    void scanIsOffWithoutARadioInSetupMode()
    {
        QFETCH(QStringList, faults);
        QFETCH(QByteArray, settings);
        ScanningWindow s(faults, settings, 0.02);
        QVERIFY(s.t);
        if (!faults.isEmpty()) {
            QVERIFY(s.startScanning());
            QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        }
        QVERIFY(!s.button("cmdScan")->isEnabled());
        // click() on a disabled button does nothing, so this also shows that no scan starts by
        // that way.
        s.button("cmdScan")->click();
        QVERIFY(!s.window().scanStatus().active());
    }

    // A recording that cannot be made is reported in a box nobody answers;
    // "Run Forever" goes on behind it, and once the data directory can be
    // written again the next scan records.
    void runForeverGoesOnBehindABoxNobodyAnswers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the working file a link") << QStringLiteral("link");
        QTest::newRow("the data directory removed") << QStringLiteral("removed");
    }
    void runForeverGoesOnBehindABoxNobodyAnswers()
    {
        QFETCH(QString, fault);
        // Nobody presses "Connect" in this test: with Forever=1 the window logs in by itself. The
        // 200 replies before each close are one whole pass of 128 and 72 steps of the next, enough
        // for a recording once the directory can be written.
        ScanningWindow s({QStringLiteral("--closed-every"), QStringLiteral("200")}, "Forever=1\n", 0.02);
        QVERIFY(s.t);
        // Boxes stay open from here on, as if the user had walked away.
        s.t->messages.holdAnswers = true;
        const QString data = s.data().path();
        const QString working = s.data().filePath(RecordingFiles::WorkingFileName);
        if (fault == QLatin1String("link"))
            QVERIFY(QFile::link(QStringLiteral("/nonexistent/elsewhere.dat"), working));
        else
            QVERIFY(QDir(data).removeRecursively());

        const auto logins = [&] { return s.radio.receivedBytes().count("PASS RJ36"); };
        // Three logins mean that the window went on after the failure, yet only one box may have
        // been shown: the later failures must not pile up more of them.
        QVERIFY(waitUntil([&] { return logins() >= 3; }, 60000));
        QCOMPARE(s.t->messages.countWithTitle(QStringLiteral("Filesystem Error")), 1);
        QCOMPARE(s.t->messages.openCount(), 1);

        // The fault is undone behind the open box, and nothing tells the window so; it has to find
        // out at its next attempt.
        if (fault == QLatin1String("link"))
            QVERIFY(QFile::remove(working));
        else
            QVERIFY(QDir().mkdir(data));
        QVERIFY(waitUntil([&] { return !s.saved().isEmpty(); }, 60000));
        const QList<ScanRecord> records = recordsOf(s.data().filePath(s.saved().first()));
        QVERIFY(!records.isEmpty());
        verifyPasses(records, s.levels);
        // The box is still there, alone.
        QCOMPARE(s.t->messages.openCount(), 1);
    }

    void lookingBackDuringAScanChangesNothingRecorded()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 3; }, 60000));
        // The attenuation control is made usable during the scan, then an old pass is replayed and
        // the display paused. verifyPasses wants attenuation 0, unbroken numbers and the radio's
        // levels in each record, so anything of the replay that got into the recording would show.
        s.t->find<UpDown>("udAtten")->setEnabled(true);
        s.window().playback().replayScanAt(1);
        s.window().options().setPaused(true);
        const int32_t replayedAt = s.window().scanStatus().passCount();
        // Two more passes are awaited so that the recording also holds passes made after the look
        // back.
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= replayedAt + 2; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        verifyPasses(recordsOf(s.data().filePath(s.saved().first())), s.levels);
    }

    void stopDuringTheFirstPassRecordsThatPass()
    {
        ScanningWindow s({QStringLiteral("--latency"), QStringLiteral("2")});
        QVERIFY(s.t);
        QVERIFY(s.startScanning());
        // The stop follows the start at once, with the first pass still under way. That pass is
        // finished all the same: verifyPasses checks it at every step.
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount), QStringLiteral("Count: 1"));
        // Without AutoSaveScan nothing is saved under a name yet, so the pass is read from the
        // working file.
        const QList<ScanRecord> records = recordsOf(s.data().filePath(RecordingFiles::WorkingFileName));
        QCOMPARE(records.size(), 1);
        verifyPasses(records, s.levels);
    }

    void silentRadioEndsTheScanAndRunForeverReconnects()
    {
        // Quiet after two passes and a bit: the reply watchdog ends the scan,
        // which keeps its two passes, and a new connection follows.
        ScanningWindow s({QStringLiteral("--silent-after"), QStringLiteral("300")}, "Forever=1\n", 0.02);
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return !s.saved().isEmpty(); }, 60000));
        QVERIFY(waitUntil([&] { return s.radio.receivedBytes().count("PASS RJ36") >= 2; }, 60000));
        verifyPasses(recordsOf(s.data().filePath(s.saved().first())), s.levels);
        // 300 replies are two passes of 128 and 44 steps of a third; the unfinished third must not
        // be recorded.
        QCOMPARE(recordsOf(s.data().filePath(s.saved().first())).size(), 2);
        QCOMPARE(s.t->messages.shown.size(), 0);
    }

    void scanEndedBeforeItsFirstPassSavesNothing()
    {
        // 20 replies are fewer than the 128 steps of a pass, so no pass can end.
        ScanningWindow s({QStringLiteral("--silent-after"), QStringLiteral("20")}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        // Nothing may be saved later either: a bounded wait of four polls of
        // the save question.
        QTest::qWait(s.window().time().scaled(1000));
        QCOMPARE(s.saved(), QStringList());
        QCOMPARE(s.t->messages.shown.size(), 0);
    }

    // The passes a killed program left in the working file are kept when
    // the next scan starts, under the dated name of their first pass.
    void passesLeftByAnEarlierRunAreKept()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        ScanRecord old;
        // The kept file takes its name from this text: month, day and year are turned round, and
        // 10-30-2009 16:48:49 becomes 2009-10-30_16-48-49.dat.
        old.PassTime = "10-30-2009  16:48:49";
        QFile working(s.data().filePath(RecordingFiles::WorkingFileName));
        QVERIFY(working.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 2; ++n) {
            old.PassNumber = n;
            working.write(encodeScanRecord(old));
        }
        // Closing flushes the two records to disk before the scan deals with the file.
        working.close();

        QVERIFY(s.startScanning());
        // The old passes must be in place as soon as the scan has started, since the new scan
        // needs the working file's name for itself.
        QVERIFY(s.data().exists(QStringLiteral("2009-10-30_16-48-49.dat")));
        QCOMPARE(recordsOf(s.data().filePath(QStringLiteral("2009-10-30_16-48-49.dat"))).size(), 2);
    }

    void radioThatClosesAfterTwoPassesLeavesThemAndScansAgain()
    {
        // 256 replies are exactly two passes of 128, so the radio closes on the border between
        // passes and no unfinished one is left over.
        ScanningWindow s({QStringLiteral("--closed-every"), QStringLiteral("256")}, "Forever=1\n", 0.02);
        QVERIFY(s.t);
        QVERIFY(waitUntil([&] { return !s.saved().isEmpty(); }, 60000));
        const QList<ScanRecord> records = recordsOf(s.data().filePath(s.saved().first()));
        QCOMPARE(records.size(), 2);
        verifyPasses(records, s.levels);
        // A second login and a running scan show that the window reconnected by itself after the
        // close.
        QVERIFY(waitUntil([&] { return s.radio.receivedBytes().count("PASS RJ36") >= 2; }, 60000));
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
        QVERIFY(LoopLevelProbe::deepest() <= 1);
    }
};

QTEST_MAIN(LiveScanTest)
#include "LiveScanTest.moc"
