#include "RecordingFixture.h"

#include "recordings/LevelStatistics.h"
#include "recordings/RecordingReader.h"

#include <QBuffer>
#include <QTest>

using namespace RecordingFixture;

namespace {

using Magnitudes = QList<int>;

LevelHistogram histogramOf(const Magnitudes &magnitudes)
{
    LevelHistogram histogram;
    for (const int magnitude : magnitudes)
        histogram.add(uint8_t(magnitude));
    return histogram;
}

QString figuresText(const LevelFigures &f)
{
    const auto dbm = [](const std::optional<int> &v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    return QStringLiteral("%1 %2 %3 %4")
        .arg(f.samples)
        .arg(dbm(f.medianDbm), dbm(f.percentile90Dbm), dbm(f.maxDbm));
}

}  // namespace

class LevelStatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void figures_data()
    {
        QTest::addColumn<Magnitudes>("magnitudes");
        QTest::addColumn<QString>("figures");  // samples, median, 90th percentile, maximum (dBm)
        QTest::newRow("none") << Magnitudes{} << "0 - - -";
        QTest::newRow("one") << Magnitudes{85} << "1 -85 -85 -85";
        // Nearest rank from the weakest: the median of an even count is the weaker middle one.
        QTest::newRow("two") << Magnitudes{100, 110} << "2 -110 -100 -100";
        // Weakest first 110 ... 101: median rank 5 is 106, the 90th percentile rank 9 is 102.
        QTest::newRow("ten") << Magnitudes{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}
                             << "10 -106 -102 -101";
        // Rank ceil(9 * 11 / 10) = 10 of 11.
        QTest::newRow("eleven") << Magnitudes{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}
                                << "11 -106 -102 -101";
        QTest::newRow("repeated levels") << Magnitudes{110, 110, 110, 60} << "4 -110 -60 -60";
        QTest::newRow("the strongest and the weakest reading") << Magnitudes{1, 199, 199} << "3 -199 -1 -1";
        // Markers and bytes out of range are no samples at all.
        QTest::newRow("no readings") << Magnitudes{0, 200, 201, 202, 255, 90} << "1 -90 -90 -90";
    }

    void figures()
    {
        QFETCH(Magnitudes, magnitudes);
        QFETCH(QString, figures);
        QCOMPARE(figuresText(levelFigures(histogramOf(magnitudes))), figures);
    }

    void percentilesStayExactForAWeekOfSamples_data()
    {
        QTest::addColumn<qint64>("weak");    // samples at -110 dBm
        QTest::addColumn<qint64>("strong");  // samples at -60 dBm
        QTest::addColumn<int>("percentile90Dbm");
        QTest::addColumn<int>("medianDbm");
        // 1.2 million passes: the 90th percentile turns at exactly 10 % strong readings.
        QTest::newRow("10 % strong") << qint64(1'080'000) << qint64(120'000) << -110 << -110;
        QTest::newRow("one more strong") << qint64(1'079'999) << qint64(120'001) << -60 << -110;
        QTest::newRow("half strong") << qint64(600'000) << qint64(600'000) << -60 << -110;
        QTest::newRow("one past half") << qint64(599'999) << qint64(600'001) << -60 << -60;
    }

    void percentilesStayExactForAWeekOfSamples()
    {
        QFETCH(qint64, weak);
        QFETCH(qint64, strong);
        QFETCH(int, percentile90Dbm);
        QFETCH(int, medianDbm);
        LevelHistogram histogram;
        for (qint64 i = 0; i < weak; ++i)
            histogram.add(110);
        for (qint64 i = 0; i < strong; ++i)
            histogram.add(60);
        QCOMPARE(histogram.samples(), weak + strong);
        QCOMPARE(histogram.percentile(90), std::optional<int>(-percentile90Dbm));
        QCOMPARE(histogram.median(), std::optional<int>(-medianDbm));
        QCOMPARE(histogram.countAtOrStronger(60), strong);
        QCOMPARE(histogram.countAtOrStronger(109), strong);
        QCOMPARE(histogram.countAtOrStronger(110), weak + strong);
        QVERIFY(!histogram.percentile(0));
        QVERIFY(!histogram.percentile(101));
    }

    // A group's sample in a pass is its strongest measured step; a pass in which none of its
    // steps was measured adds none.
    void stepsAndGroupsOfPasses()
    {
        LevelStatistics statistics;
        ScanRecord first = pass(1, timeAfter(0), 105), second = pass(2, timeAfter(15), 107),
                   third = pass(3, timeAfter(30), 109);
        first.LastLevels[70] = 60;               // Grp 3 holds steps 64-79
        second.LastLevels[70] = GroupOffMarker;  // a reading that never came
        for (int step = 80; step < 96; ++step)   // Grp 4 off in the third pass
            third.LastLevels[size_t(step)] = GroupOffMarker;
        for (const ScanRecord &record : {first, second, third})
            statistics.addPass(record.LastLevels);

        QCOMPARE(statistics.passes(), qint64(3));
        QCOMPARE(figuresText(statistics.stepFigures(70)), QStringLiteral("2 -109 -60 -60"));
        QCOMPARE(figuresText(statistics.stepFigures(71)), QStringLiteral("3 -107 -105 -105"));
        QCOMPARE(figuresText(statistics.stepFigures(10)), QStringLiteral("0 - - -"));  // outside the limits
        QCOMPARE(figuresText(statistics.groupFigures(4)), QStringLiteral("3 -107 -60 -60"));
        QCOMPARE(figuresText(statistics.groupFigures(5)), QStringLiteral("2 -107 -105 -105"));
        QCOMPARE(figuresText(statistics.groupFigures(0)), QStringLiteral("0 - - -"));

        const auto p90 = statistics.percentileLevels(90), strongest = statistics.strongestLevels();
        QCOMPARE(int(p90[70]), 60);
        QCOMPARE(int(p90[71]), 105);
        QCOMPARE(int(p90[10]), int(LevelStatistics::NoSamples));
        QCOMPARE(int(strongest[70]), 60);
        QCOMPARE(int(strongest[191]), int(LevelStatistics::NoSamples));
    }

    // As a sink of a reading of the recording: only the passes of the range count, and only
    // the last levels (the peak and average fields are running figures).
    void passesOfARangeFromARecording()
    {
        QList<ScanRecord> records;
        for (int n = 1; n <= 6; ++n) {
            ScanRecord record = pass(n, timeAfter(15 * n), uint8_t(100 + n));
            record.PeakLevels.fill(50);
            record.AverageLevels.fill(51);
            records << record;
        }
        QByteArray bytes = encode(records) + "torn";
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        RecordingReader reader;
        QVERIFY(reader.open(&device));
        LevelStatistics all, range(2, 4);
        const RunResult run = runRecording(reader, {&all, &range});
        QCOMPARE(run.status, RunResult::Status::Done);
        QCOMPARE(all.passes(), qint64(6));
        QCOMPARE(range.passes(), qint64(3));
        QCOMPARE(figuresText(all.stepFigures(40)), QStringLiteral("6 -104 -101 -101"));
        QCOMPARE(figuresText(range.stepFigures(40)), QStringLiteral("3 -103 -102 -102"));
        QCOMPARE(figuresText(range.groupFigures(2)), QStringLiteral("3 -103 -102 -102"));
    }
};

QTEST_APPLESS_MAIN(LevelStatisticsTest)
#include "LevelStatisticsTest.moc"
