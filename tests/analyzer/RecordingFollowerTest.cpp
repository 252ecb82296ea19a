/*
 * Writes recordings into a temporary directory and lets a RecordingFollower read them, then
 * compares its pass counts, warnings and errors with what was written. A full reading begins in
 * open() and runs on after it returns, so tests wait for isLoading() to turn false before they
 * look at the analysis. Passes appended later are taken in by catchUp(). The remaining cases cover
 * what interrupts or spoils a reading: a file that shrinks, a torn end, a path without a
 * recording, a second open() and a follower destroyed early.
 */
#include "AnalyzerFixture.h"
#include "WaitUntil.h"

#include "analyzer/RecordingAnalysis.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class RecordingFollowerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The directory is shared by the tests of this class, so each uses file names of its own; a
    // reused name would let one test find another's recording.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Says only that the reading has ended. A failed open ends it too, so callers go on to check
    // analysis() or error().
    static bool waitLoaded(RecordingFollower &follower)
    {
        return waitUntil([&] { return !follower.isLoading(); });
    }

private slots:
    void readsTheWholeRecordingOffTheWindowsThread()
    {
        const QString file = path("whole.dat");
        QVERIFY(AnalyzerFixture::writeRecording(file, 5000));
        RecordingFollower follower;
        QSignalSpy changed(&follower, &RecordingFollower::analysisChanged);
        follower.open(file);
        QVERIFY(follower.isLoading());
        QVERIFY(waitLoaded(follower));
        QVERIFY(follower.analysis());
        QCOMPARE(follower.analysis()->passes(), qint64(5000));
        // The hold index and the waterfall count their passes separately, and must have taken in
        // as many as the analysis itself.
        QCOMPARE(follower.analysis()->holdIndex().passes(), qint64(5000));
        QCOMPARE(follower.analysis()->waterfall().passesDrawn(), qint64(5000));
        QVERIFY(follower.reader());
        QVERIFY(follower.error().isEmpty());
        QVERIFY(changed.count() >= 2);  // let go of the old, took the new
    }

    void followsPassesAsTheScanAppendsThem()
    {
        const QString file = path("growing.dat");
        QVERIFY(AnalyzerFixture::writeRecording(file, 3));
        RecordingFollower follower;
        follower.open(file);
        QVERIFY(waitLoaded(follower));
        QCOMPARE(follower.analysis()->passes(), qint64(3));
        // Passes 4 to 10 follow the 3 already read: 3 + 7 = 10.
        QVERIFY(AnalyzerFixture::appendPasses(file, 4, 10));
        QSignalSpy changed(&follower, &RecordingFollower::analysisChanged);
        follower.catchUp();
        // Checked with no wait in between, so a short catch-up must have been taken in and
        // signalled, once, before catchUp() returns.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(follower.analysis()->passes(), qint64(10));
        QCOMPARE(follower.analysis()->waterfall().rowCount(), 10);
        follower.catchUp();  // nothing new
        QCOMPARE(changed.count(), 1);
    }

    void aCatchUpDuringTheReadingWaitsForIt()
    {
        const QString file = path("busy.dat");
        QVERIFY(AnalyzerFixture::writeRecording(file, 20000));
        RecordingFollower follower;
        follower.open(file);
        QVERIFY(AnalyzerFixture::appendPasses(file, 20001, 20005));
        // The reading of 20000 passes may have got anywhere by now. The 5 appended must be counted
        // exactly once whether it meets them itself or they are left for afterwards, which makes
        // 20005.
        follower.catchUp();
        QVERIFY(waitLoaded(follower));
        QCOMPARE(follower.analysis()->passes(), qint64(20005));
    }

    void aShrunkOrReplacedRecordingIsReadAgain()
    {
        const QString file = path("replaced.dat");
        QVERIFY(AnalyzerFixture::writeRecording(file, 50));
        RecordingFollower follower;
        follower.open(file);
        QVERIFY(waitLoaded(follower));
        QVERIFY(AnalyzerFixture::writeRecording(file, 20));
        // The file now holds 20 passes where 50 were read, so there is nothing to append to the
        // old analysis. It must be replaced: keeping it would leave 50.
        follower.catchUp();
        QVERIFY(waitLoaded(follower));
        QCOMPARE(follower.analysis()->passes(), qint64(20));
    }

    void whatCannotBeReadIsSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("said");
        QTest::newRow("a torn tail") << "torn.dat" << 7 << QByteArray(100, 'x') << "100 bytes past the last";
        QTest::newRow("no passes at all") << "empty.dat" << 0 << QByteArray() << "";
        QTest::newRow("a tail alone") << "tail.dat" << 0 << QByteArray(10, '\0') << "10 bytes past";
    }

    void whatCannotBeReadIsSaid()
    {
        QFETCH(QString, name);
        QFETCH(int, passes);
        QFETCH(QByteArray, tail);
        QFETCH(QString, said);
        const QString file = m_dir.filePath(name);
        QVERIFY(AnalyzerFixture::writeRecording(file, passes, tail));
        RecordingFollower follower;
        follower.open(file);
        QVERIFY(waitLoaded(follower));
        // Leftover bytes are a warning and not an error: the whole passes before them still count,
        // as the 7 ahead of the 100 torn bytes do.
        QVERIFY(follower.error().isEmpty());
        QCOMPARE(follower.analysis()->passes(), qint64(passes));
        if (said.isEmpty())
            QVERIFY(follower.warnings().filter(QStringLiteral("bytes past")).isEmpty());
        else
            QVERIFY2(!follower.warnings().filter(said).isEmpty(), qPrintable(follower.warnings().join('|')));
    }

    void noRecordingWhereThereIsNone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.dat";
        QTest::newRow("a directory") << "";
    }

    void noRecordingWhereThereIsNone()
    {
        QFETCH(QString, name);
        RecordingFollower follower;
        // A row without a name opens the temporary directory itself, a path that exists but is no
        // recording.
        follower.open(name.isEmpty() ? m_dir.path() : m_dir.filePath(name));
        QVERIFY(waitLoaded(follower));
        QVERIFY(!follower.analysis());
        QVERIFY(!follower.error().isEmpty());
        QVERIFY(!follower.reader());
        follower.catchUp();
        QVERIFY(!follower.analysis());
    }

    void openingAnotherRecordingDropsTheFirst()
    {
        const QString big = path("first.dat"), small = path("second.dat");
        QVERIFY(AnalyzerFixture::writeRecording(big, 30000));
        QVERIFY(AnalyzerFixture::writeRecording(small, 5));
        RecordingFollower follower;
        follower.open(big);
        // The first reading is given no time to finish. A late result from it must not replace the
        // 5 passes of the second file.
        follower.open(small);
        QVERIFY(waitLoaded(follower));
        QCOMPARE(follower.analysis()->passes(), qint64(5));
        // Opening no path lets go of the analysis at once, without a reading to wait for.
        follower.open(QString());
        QVERIFY(!follower.analysis());
        QVERIFY(!follower.isLoading());
    }

    void aFollowerGoneDuringTheReadingLeavesNothingBehind()
    {
        const QString file = path("gone.dat");
        QVERIFY(AnalyzerFixture::writeRecording(file, 30000));
        auto follower = std::make_unique<RecordingFollower>();
        follower->open(file);
        follower.reset();
        // Delivers whatever the abandoned reading may have queued. Nothing is compared here: the
        // test passes if no event reaches the destroyed follower and brings the program down.
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(RecordingFollowerTest)
#include "RecordingFollowerTest.moc"
