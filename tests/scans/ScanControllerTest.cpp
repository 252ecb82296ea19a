#include "scans/ScanController.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusCaptions.h"
#include "platform/ProgramTime.h"
#include "scans/ScanRecording.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The scan controller alone, scanning into a data directory of its own.
struct Scanning {
    QTemporaryDir dir;
    ScanStatus scan;
    Options options;
    StatusCaptions captions;
    PassAccumulator readings;
    ScanRecording recording{dir.path()};
    ProgramTime time{0.01};
    ScanController scans{scan, options, captions, readings, recording, time};

    Scanning() { scans.startScan(); }

    // The steps at which a reading moved the elapsed time on.
    QList<int> elapsedShownAt(int firstStep, int lastStep)
    {
        QList<int> shown;
        for (int step = firstStep; step <= lastStep; ++step) {
            captions.setText(StatusCaptions::Elapsed, QString());
            scans.onReadingArrived(step, -90);
            if (!captions.text(StatusCaptions::Elapsed).isEmpty())
                shown << step;
        }
        return shown;
    }
};

}  // namespace

class ScanControllerTest : public QObject {
    Q_OBJECT
private slots:
    void elapsedTimeMovesOnEveryTenthStep()
    {
        Scanning s;
        QCOMPARE(s.elapsedShownAt(0, 60), (QList<int>{10, 20, 30, 40, 50, 60}));
        // By the scan's own clock, which has only just started.
        QCOMPARE(s.captions.text(StatusCaptions::Elapsed), QStringLiteral("Elapsed: 0s"));
    }

    // The elapsed time goes with the live plot: not while it is paused or
    // an older pass is on show, and not once the scan has ended.
    void elapsedTimeStandsWhileThePlotDoes_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("paused") << QStringLiteral("paused");
        QTest::newRow("an older pass shown") << QStringLiteral("looking back");
        QTest::newRow("scan ended") << QStringLiteral("ended");
    }
    void elapsedTimeStandsWhileThePlotDoes()
    {
        QFETCH(QString, state);
        Scanning s;
        if (state == QLatin1String("paused"))
            s.options.setPaused(true);
        else if (state == QLatin1String("looking back"))
            s.scan.setReplayPosition(1, 3);
        else
            s.scan.setActive(false);
        QCOMPARE(s.elapsedShownAt(0, 60), QList<int>());
    }

    // The pass is written once the event loop runs again, after the next
    // request is out; a stop writes it at once, before the scan ends.
    void passIsWrittenAfterTheNextRequest()
    {
        Scanning s;
        QSignalSpy completed(&s.scans, &ScanController::passCompleted);
        s.scans.onReadingArrived(40, -70);
        s.scans.completePass();
        QCOMPARE(s.recording.recordCount(), 0);
        QVERIFY(completed.wait(5000));
        QCOMPARE(s.recording.recordCount(), 1);
        const CompletedPass first = completed.first().at(0).value<CompletedPass>();
        QCOMPARE(first.number, 1);
        QCOMPARE(first.records, 1);

        s.scans.stopAfterPass();
        s.scans.completePass();
        QCOMPARE(s.recording.recordCount(), 2);
        QVERIFY(!s.scan.active());
    }
};

QTEST_GUILESS_MAIN(ScanControllerTest)
#include "ScanControllerTest.moc"
