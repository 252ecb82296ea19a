#include "RecorderRig.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>

using namespace RecorderRig;

// The recorder's own ends and the limits it meets: --passes, --duration, a disk that takes no more, a log
// nobody reads.
class RecorderLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // A log nobody reads holds up neither the scans nor the end after a
    // signal.
    void blockedLogHoldsNothingUp()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.blockStandardError());
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 10));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
    }

    // A recording that takes no more passes (here a file size limit of
    // three) ends its scan with those it holds; a new one tries again later,
    // on the same login.
    void recordingThatTakesNoMoreIsSavedAndTriedAgain()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        recorder.limitFileSize(3 * ScanRecord::Size);
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY2(recorder.waitForLines(QStringLiteral("saved "), 2, 2 * ReconnectedMs),
                 qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(s.dated().size() >= 2);
        for (const QString &name : s.dated())
            QCOMPARE(s.recordsIn(name), 3);
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(s.radio.receivedBytes().count("PASS "), 1);
        // Said once, not for every scan that meets it.
        QCOMPARE(recorder.linesWith(QStringLiteral("error:")), 1);
        QVERIFY(recorder.linesWith(QStringLiteral("the recording cannot be written")) >= 2);
    }

    // --passes counts across reconnections, and the recorder ends by itself
    // at the end of the last.
    void passesAreCountedAcrossReconnections()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--closed-after"), QString::number(2 * StepsPerPass)}));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--passes"), QStringLiteral("3")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        const QStringList dated = s.dated();
        QCOMPARE(dated.size(), 2);
        QCOMPARE(s.recordsIn(dated[0]), 2);
        QCOMPARE(s.recordsIn(dated[1]), 1);
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(!QFileInfo::exists(s.working()));
    }

    // --duration ends the recorder at the end of a pass, whichever it is.
    void durationEndsAtTheEndOfAPass()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--duration"), QStringLiteral("4s")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(s.working()));
        qint64 records = 0;
        for (const QString &name : s.dated())
            records += s.recordsIn(name);
        // Nothing was asked after the last step of the last pass, and every
        // pass that reached it is recorded.
        const QByteArray received = s.radio.receivedBytes();
        QVERIFY(received.endsWith("RX 927.6\rRSSI!\r"));
        QCOMPARE(records, received.count("RX 927.6\rRSSI!\r"));
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(recorder.linesWith(QStringLiteral("the duration is over")) >= 1);
    }
};

QTEST_GUILESS_MAIN(RecorderLimitsTest)
#include "RecorderLimitsTest.moc"
