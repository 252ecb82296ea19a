/*
 * Checks how a recording is turned into a reference trace, directly with loadReference() and in
 * the background with ReferenceLoader. A load yields either a reference with its levels, pass
 * count and warnings, or an error text. The recordings are written by AnalyzerFixture into one
 * temporary directory, which the tests and their data rows share, so files made by an earlier row
 * are still there for the next.
 */
#include "AnalyzerFixture.h"

#include "analyzer/ReferenceTrace.h"
#include "recordings/LevelStatistics.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class ReferenceTraceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void theNinetiethPercentileAndTheMaximumOfTheLastLevels()
    {
        const QString path = m_dir.filePath(QStringLiteral("survey.dat"));
        // 300 whole passes and then four bytes that belong to none.
        QVERIFY(AnalyzerFixture::writeRecording(path, 300, "torn"));
        const ReferenceLoad load = loadReference(path);
        QVERIFY2(load.reference, qPrintable(load.error));
        LevelStatistics statistics;
        // The expected levels come from the same LevelStatistics class, fed with the passes
        // directly. The test therefore shows that the load takes in the last levels of these 300
        // passes, not that the percentile itself is computed correctly.
        for (int n = 1; n <= 300; ++n)
            statistics.addPass(AnalyzerFixture::variedPass(n).LastLevels);
        QCOMPARE(load.reference->passes, qint64(300));
        QCOMPARE(load.reference->percentile, statistics.percentileLevels(90));
        QCOMPARE(load.reference->strongest, statistics.strongestLevels());
        // An incomplete end is reported as a warning and the whole passes before it are still
        // used.
        QVERIFY(load.reference->warnings.join(QString()).contains(QStringLiteral("4 bytes")));
    }

    void whatIsNoReferenceIsSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("no file") << "absent.dat"
                                 << "";
        QTest::newRow("no whole pass") << "short.dat"
                                       << "no whole pass";
        // Joined to the directory's path, the dot names the temporary directory itself.
        QTest::newRow("a directory") << "."
                                     << "is a directory";
        // Opening a FIFO for reading normally blocks until a writer appears, so it has to be
        // refused before it is opened that way.
        QTest::newRow("a FIFO, which would never end") << "fifo"
                                                       << "not a regular file";
    }

    void whatIsNoReferenceIsSaid()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QVERIFY(
            AnalyzerFixture::writeRecording(m_dir.filePath(QStringLiteral("short.dat")), 0, "half a pass"));
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        // Made once and kept for the later rows: mkfifo() fails when the name already exists.
        QVERIFY(QFileInfo::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const ReferenceLoad load = loadReference(m_dir.filePath(name));
        QVERIFY(!load.reference);
        QVERIFY(!load.error.isEmpty());
        QVERIFY2(load.error.contains(error), qPrintable(load.error));
    }

    void aLoadRunsOffTheCallersThreadAndANewOneReplacesIt()
    {
        const QString first = m_dir.filePath(QStringLiteral("first.dat")),
                      second = m_dir.filePath(QStringLiteral("second.dat"));
        // 20000 passes against 10 give the first load far more to read than the second.
        QVERIFY(AnalyzerFixture::writeRecording(first, 20000));
        QVERIFY(AnalyzerFixture::writeRecording(second, 10));
        ReferenceLoader loader;
        QSignalSpy loaded(&loader, &ReferenceLoader::loaded);
        loader.load(first);
        // True straight after the call, so load() has returned before its work was done.
        QVERIFY(loader.isLoading());
        loader.load(second);
        // Runs the event loop, which a signal from another thread needs to be delivered here.
        QVERIFY(loaded.wait());
        // One signal for two requests: the replaced load does not report its result.
        QCOMPARE(loaded.count(), 1);
        const auto load = loaded[0][0].value<ReferenceLoad>();
        QCOMPARE(load.path, second);
        QCOMPARE(load.reference->passes, qint64(10));
        QVERIFY(!loader.isLoading());
    }
};

QTEST_MAIN(ReferenceTraceTest)
#include "ReferenceTraceTest.moc"
