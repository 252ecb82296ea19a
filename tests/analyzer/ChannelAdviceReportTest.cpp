/*
 * Writes a recording, computes the channel-group figures in-process, then runs the report tool on
 * the same file and compares the two as CSV text. Both sides are reduced to passes, percent,
 * maximum, median and 90th percentile, keyed by group name, so formatting has to match as well as
 * the numbers.
 */
#include "AnalyzerFixture.h"

#include "analyzer/ChannelAdvice.h"
#include "analyzer/RecordingAnalysis.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing level becomes an empty cell, which keeps it distinct from a real 0 dBm.
QByteArray dbmCell(const std::optional<int> &dbm)
{
    return dbm ? QByteArray::number(*dbm) : QByteArray();
}

}  // namespace

// The analyzer's channel-group figures and what spectrumscope-report occupancy prints for the
// same recording and threshold.
class ChannelAdviceReportTest : public QObject {
    Q_OBJECT

private slots:
    void figuresEqualThoseOfTheReportTool_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::newRow("default") << -90;
        QTest::newRow("strong") << -65;
    }

    void figuresEqualThoseOfTheReportTool()
    {
        QFETCH(int, threshold);
        // The directory is deleted when this object goes out of scope, so it has to outlive the
        // tool's run.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("scan.dat"));
        QVERIFY(AnalyzerFixture::writeRecording(file, 2500, "tail"));

        const RecordingLoad load = loadRecordingAnalysis(file);
        QVERIFY(load.error.isEmpty());
        const OccupancyReport report = load.analysis->occupancy().report(threshold);
        QHash<QByteArray, QByteArray> analyzer;
        for (const GroupAdvice &group : channelAdvice(report, groupsInsideLimits(9022, 9276))) {
            const OccupancyFigures &f = group.figures;
            analyzer.insert(
                Band::ChannelGroups[size_t(group.group)].name,
                QByteArray::number(f.passesMeasured) + ','
                    + (f.passesMeasured > 0 ? QByteArray::number(f.percentAtOrAbove(), 'f', 2) : QByteArray())
                    + ',' + dbmCell(f.maxDbm) + ',' + dbmCell(f.medianDbm) + ','
                    + dbmCell(f.percentile90Dbm));
        }

        QProcess tool;
        tool.start(QStringLiteral(REPORT_TOOL_PATH),
                   {QStringLiteral("occupancy"), file, QStringLiteral("--csv"), QStringLiteral("--threshold"),
                    QString::number(threshold)});
        // Fails if the tool cannot start or takes longer than 60 seconds.
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        int groups = 0;
        for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> cells = line.trimmed().split(',');
            if (cells.size() < 10 || cells[0] != "group")
                continue;
            ++groups;
            // kind,channel,low,high,passes,threshold,percent,max,median,p90,time
            const QByteArray fromTool =
                cells[4] + ',' + cells[6] + ',' + cells[7] + ',' + cells[8] + ',' + cells[9];
            // A name absent from the hash yields an empty array, which cannot equal text
            // containing commas, so an unmatched group fails here.
            QCOMPARE(analyzer.value(cells[1]), fromTool);
        }
        // Without this count, output holding no group lines would pass with nothing compared.
        QCOMPARE(groups, 12);
    }
};

QTEST_GUILESS_MAIN(ChannelAdviceReportTest)
#include "ChannelAdviceReportTest.moc"
