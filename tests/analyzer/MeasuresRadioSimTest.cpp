#include "RadioSimProcess.h"
#include "ToolRun.h"

#include "analyzer/ChangeList.h"
#include "analyzer/Measurements.h"
#include "analyzer/PeakTable.h"
#include "recordings/LevelStatistics.h"
#include "recordings/RecordingReader.h"
#include "recordings/ReportText.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The demo's radio: three carriers over a noise floor of -110 dBm, 3 dB of jitter on every level.
QStringList demoRadio(const QString &thirdCarrier = QStringLiteral("921.6:-80"), int seed = 7)
{
    QStringList options{QStringLiteral("--seed"),   QString::number(seed),      QStringLiteral("--jitter"),
                        QStringLiteral("3"),        QStringLiteral("--signal"), QStringLiteral("906.4:-72"),
                        QStringLiteral("--signal"), QStringLiteral("915.0:-58")};
    if (!thirdCarrier.isEmpty())
        options << QStringLiteral("--signal") << thirdCarrier;
    return options;
}

int stepOf(double mhz)
{
    return channelIndexOf(qRound(mhz * 10));
}

// A survey of `passes` passes of the default span by the recorder against radio-sim; the saved
// recording's path, or empty.
QString survey(const QTemporaryDir &dir, const QString &name, const QStringList &radioOptions, int passes)
{
    return recordedSurvey(QStringLiteral(RECORDER_PATH), dir.filePath(name), radioOptions, passes);
}

ScanRecord lastPassOf(const QString &path)
{
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None)
        return {};
    return reader.readRecord(reader.recordCount()).value_or(ScanRecord{});
}

QByteArray report(const QStringList &arguments)
{
    return toolOutput(QStringLiteral(REPORT_TOOL_PATH), arguments);
}

}  // namespace

// The analyzer's measurements of real scans of the simulated radio, and the report tool's
// figures of the same passes.
class MeasuresRadioSimTest : public QObject {
    Q_OBJECT

private slots:
    void peakTableListsTheCarriersAndNoNoise()
    {
        QTemporaryDir dir;
        const QString recording = survey(dir, QStringLiteral("demo"), demoRadio(), 20);
        QVERIFY(!recording.isEmpty());
        const ScanRecord pass = lastPassOf(recording);
        const std::vector<int> carriers{stepOf(906.4), stepOf(915.0), stepOf(921.6)};

        for (const StepLevels *trace : {&pass.LastLevels, &pass.PeakLevels}) {
            const std::vector<Peak> peaks = findPeaks(*trace);
            std::vector<int> steps;
            for (const Peak &peak : peaks)
                steps.push_back(peak.step);
            std::sort(steps.begin(), steps.end());
            QCOMPARE(steps, carriers);
            QCOMPARE(peaks.front().step, stepOf(915.0));

            // "To next peak" steps through them in band order, from the span's start and back.
            std::vector<int> visited;
            for (auto step = nextPeakStep(peaks, 32, PeakDirection::Right); step;
                 step = nextPeakStep(peaks, *step, PeakDirection::Right))
                visited.push_back(*step);
            QCOMPARE(visited, carriers);
            QCOMPARE(nextPeakStep(peaks, 159, PeakDirection::Left), std::optional<int>(stepOf(921.6)));
        }

        // The report tool prints the window's peak table and power of the same pass.
        const qint64 last = QFileInfo(recording).size() / ScanRecord::Size;
        for (const auto &[trace, levels] :
             {std::pair{"last", &pass.LastLevels}, {"peak", &pass.PeakLevels}}) {
            std::vector<PeakRow> rows;
            for (const Peak &peak : findPeaks(*levels))
                rows.push_back({peak.step, -double(peak.level), {}});
            // The times are the pass's or where the peak was reached, which the tool adds.
            const auto withoutTimes = [](const QByteArray &csv) {
                QList<QByteArray> lines = csv.split('\n');
                for (QByteArray &line : lines)
                    line.truncate(line.lastIndexOf(',') + 1);
                return lines;
            };
            QCOMPARE(withoutTimes(report({QStringLiteral("peaks"), recording, QStringLiteral("--trace"),
                                          QString::fromLatin1(trace)})),
                     withoutTimes(peakTableCsv(rows)));

            const ChannelPower power = channelPower(*levels, groupSteps(6));
            const QByteArray powerRow =
                report({QStringLiteral("power"), recording, QStringLiteral("--group"), QStringLiteral("grp5"),
                        QStringLiteral("--trace"), QString::fromLatin1(trace)})
                    .split('\n')
                    .value(1)
                    .trimmed();
            QCOMPARE(powerRow, "Grp 5,915.0,918.0," + QByteArray::number(last) + ','
                                   + passTimeText(pass, parseWallClock(pass.PassTime)) + ',' + trace + ",16,"
                                   + powerDbmText(*power.dbm) + ','
                                   + QByteArray::number(*noiseFloorDbm(*levels, groupSteps(6))));
        }
    }

    // A reference survey without the 921.6 MHz carrier against a scan with it: the change list
    // holds the carrier's steps and nothing of the noise or of the carriers that stayed.
    void changeListHoldsTheNewCarrier_data()
    {
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QList<double>>("changed");  // MHz
        QTest::newRow("one step wide") << "921.6:-80" << QList<double>{921.6};
        QTest::newRow("0.6 MHz wide") << "921.6:-80:0.6" << QList<double>{921.4, 921.6, 921.8};
    }

    void changeListHoldsTheNewCarrier()
    {
        QFETCH(QString, carrier);
        QFETCH(QList<double>, changed);
        QTemporaryDir dir;
        const QString reference = survey(dir, QStringLiteral("reference"), demoRadio({}, 11), 20);
        const QString now = survey(dir, QStringLiteral("now"), demoRadio(carrier, 12), 2);
        QVERIFY(!reference.isEmpty() && !now.isEmpty());

        RecordingReader reader;
        QCOMPARE(reader.open(reference), RecordingReader::OpenError::None);
        LevelStatistics statistics;
        QCOMPARE(runRecording(reader, {&statistics}).status, RunResult::Status::Done);
        QCOMPARE(statistics.passes(), qint64(20));
        const std::vector<LevelChange> changes =
            levelChanges(lastPassOf(now).LastLevels, statistics.percentileLevels(90));
        QList<double> changedMHz;
        for (const LevelChange &change : changes) {
            changedMHz << Band::stepMHzText(change.step).toDouble();
            QVERIFY2(change.differenceDb > 20, qPrintable(QString::number(change.differenceDb)));
        }
        QCOMPARE(changedMHz, changed);
    }
};

QTEST_GUILESS_MAIN(MeasuresRadioSimTest)
#include "MeasuresRadioSimTest.moc"
