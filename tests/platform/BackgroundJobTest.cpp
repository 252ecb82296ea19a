/*
 * Exercises ProgressGate with made-up times, so its rows need no waiting, and BackgroundJob with
 * real workers. The job tests start a lambda, wait in waitUntil, and compare what the callbacks
 * appended to a list on the test's stack. The endless worker here leaves its loop only through
 * run.cancel, so replacing, cancelling and stopping a job must each reach that flag.
 */
#include "WaitUntil.h"

#include "platform/BackgroundJob.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// One call to ProgressGate::admits and the answer expected of it. The order within a row matters,
// because the gate remembers what it last let through.
struct Report {
    qint64 elapsedMs;
    qint64 done;
    qint64 total;
    bool admitted;
};

// A job that runs until it is told to stop, and says so.
QString untilCancelled(const BackgroundJob::Run &run, const QString &name)
{
    while (!run.cancel->load())
        QThread::msleep(1);
    return name + QStringLiteral(" cancelled");
}

}  // namespace

// QTest columns need the list as a meta-type. The macro must stand at global scope, hence below
// the anonymous namespace.
Q_DECLARE_METATYPE(QList<Report>)

class BackgroundJobTest : public QObject {
    Q_OBJECT
private slots:
    void progressIsPaced_data()
    {
        QTest::addColumn<int>("quietMs");
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<QList<Report>>("reports");
        QTest::newRow("a short job says nothing, its end included")
            << 500 << 100 << QList<Report>{{0, 0, 10, false}, {200, 5, 10, false}, {450, 10, 10, false}};
        // 499 ms is still quiet and 500 is not. After that the time counts from the last admitted
        // report: 550 is 50 ms on and refused, 600 is 100 ms on and admitted.
        QTest::newRow("a long one after its quiet time, then at most every 100 ms")
            << 500 << 100 << QList<Report>{{0, 0, 10, false},   {499, 1, 10, false}, {500, 2, 10, true},
                                           {550, 3, 10, false}, {600, 4, 10, true},  {610, 5, 10, false}};
        // 710 comes 10 ms after 700 but passes because done has reached total; the same end
        // repeated at 720 does not.
        QTest::newRow("its end however soon after the last")
            << 500 << 100 << QList<Report>{{700, 5, 10, true}, {710, 10, 10, true}, {720, 10, 10, false}};
        QTest::newRow("nothing new is no news")
            << 0 << 0 << QList<Report>{{0, 0, 10, true}, {1, 0, 10, false}, {2, 1, 10, true}};
    }
    void progressIsPaced()
    {
        QFETCH(int, quietMs);
        QFETCH(int, everyMs);
        QFETCH(QList<Report>, reports);
        // One gate serves the whole row, since each answer depends on the reports before it.
        ProgressGate gate({quietMs, everyMs});
        for (const Report &report : reports)
            QVERIFY2(gate.admits(report.elapsedMs, report.done, report.total) == report.admitted,
                     qPrintable(QStringLiteral("at %1 ms, %2 of %3").arg(report.elapsedMs).arg(report.done)));
    }

    // A job started over another replaces it: the other is stopped, and
    // only the new one's result arrives.
    void aNewJobReplacesTheOneUnderWay()
    {
        BackgroundJob job;
        QStringList results;
        const auto keep = [&](const QString &result) { results << result; };
        job.start<QString>(
            [](const BackgroundJob::Run &run) { return untilCancelled(run, QStringLiteral("first")); }, keep);
        // If the first job's result were delivered as well, the list would also hold "first
        // cancelled".
        job.start<QString>([](const BackgroundJob::Run &) { return QStringLiteral("second"); }, keep);
        QVERIFY(waitUntil([&] { return !job.isRunning(); }));
        QCOMPARE(results, QStringList{QStringLiteral("second")});
    }

    void cancelledItStillSaysWhatItDidStoppedNothing_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("cancelled") << false;
        QTest::newRow("stopped") << true;
    }
    void cancelledItStillSaysWhatItDidStoppedNothing()
    {
        QFETCH(bool, stopped);
        BackgroundJob job;
        QStringList results;
        job.start<QString>(
            [](const BackgroundJob::Run &run) { return untilCancelled(run, QStringLiteral("job")); },
            [&](const QString &result) { results << result; });
        if (stopped) {
            job.stop();
            // stop() must have ended the worker by the time it returns, so no waiting is allowed
            // here.
            QVERIFY(!job.isRunning());
            // Nothing may come: the event loop runs once more for it.
            QCoreApplication::processEvents();
            QCOMPARE(results, QStringList());
            return;
        }
        // Unlike stop(), cancel() only asks: the worker still returns its text and the callback
        // still receives it.
        job.cancel();
        QVERIFY(waitUntil([&] { return !results.isEmpty(); }));
        QCOMPARE(results, QStringList{QStringLiteral("job cancelled")});
    }

    // Progress arrives on the owner's thread, in order, before the result.
    void progressComesBeforeTheResult()
    {
        // With no quiet time and no spacing the gate passes each new value, so all five reports
        // can be expected.
        BackgroundJob job(nullptr, ProgressPace{0, 0});
        QList<qint64> seen;
        QThread *owner = QThread::currentThread();
        bool elsewhere = false;
        job.start<qint64>(
            [](const BackgroundJob::Run &run) {
                for (qint64 done = 0; done <= 4; ++done)
                    run.progress(done, 4);
                // -1 lies outside the progress values 0 to 4 and so marks the result in the shared
                // list.
                return qint64(-1);
            },
            [&](qint64 result) { seen << result; },
            [&](qint64 done, qint64) {
                elsewhere = elsewhere || QThread::currentThread() != owner;
                seen << done;
            });
        QVERIFY(waitUntil([&] { return seen.contains(-1); }));
        QCOMPARE(seen, (QList<qint64>{0, 1, 2, 3, 4, -1}));
        QVERIFY(!elsewhere);
    }
};

QTEST_GUILESS_MAIN(BackgroundJobTest)
#include "BackgroundJobTest.moc"
