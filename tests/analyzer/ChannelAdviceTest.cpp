/*
 * Checks how channel groups are ranked from cleanest to busiest, the sentence that sums the
 * ranking up, and the agreement of the occupancy figures behind it with the report tool's CSV.
 * Tests build an OccupancyReport, by hand from figures() or by feeding synthetic passes through
 * RecordingAnalysis in reportOf(), then hand it to channelAdvice() with flags for the groups
 * inside the frequency limits. Small helpers reduce the advice to names or ranks, so a whole order
 * is compared at once. Groups are indexed 0 to 11 in band order, which makes index 2 Grp 1, and
 * levels are stored as magnitudes, 107 for -107 dBm.
 */
#include "AnalyzerFixture.h"

#include "analyzer/ChannelAdvice.h"
#include "analyzer/RecordingAnalysis.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"

#include <QBuffer>
#include <QTest>

namespace {

// The percentile has no default, so a group never measured must say so with {}. Median and maximum
// may be left out where an earlier figure already settles the order.
OccupancyFigures figures(qint64 measured, qint64 atOrAbove, std::optional<int> p90,
                         std::optional<int> median = {}, std::optional<int> max = {})
{
    OccupancyFigures f;
    f.passesMeasured = measured;
    f.passesAtOrAbove = atOrAbove;
    f.percentile90Dbm = p90;
    f.medianDbm = median;
    f.maxDbm = max;
    return f;
}

// The advice carries a group's index, not its name; looking the name up in Band::ChannelGroups
// lets a failed comparison print readable names.
QStringList order(const std::vector<GroupAdvice> &advice)
{
    QStringList names;
    for (const GroupAdvice &group : advice)
        names << QString::fromLatin1(Band::ChannelGroups[size_t(group.group)].name);
    return names;
}

// The report tool's occupancy CSV of a recording in memory, the way it computes it.
QByteArray reportCsv(const QByteArray &bytes, double thresholdDbm)
{
    // QBuffer needs a non-const QByteArray to work on, hence the copy of the const argument.
    QByteArray copy = bytes;
    QBuffer input(&copy);
    input.open(QIODevice::ReadOnly);
    RecordingReader reader;
    reader.open(&input);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    // The sink writes into output, so output is declared first and outlives it. The threshold is
    // fixed here, before the run, whereas RecordingAnalysis takes it only when the report is asked
    // for.
    OccupancyExport sink(&output, thresholdDbm, OccupancyExport::Format::Csv);
    runRecording(reader, {&sink});
    return output.data();
}

// Keeps just the rows that start with "group,", so other lines of the CSV may differ without
// failing the comparison. Trimming drops a trailing carriage return left by the split at '\n'.
QList<QByteArray> groupRows(const QByteArray &csv)
{
    QList<QByteArray> rows;
    for (const QByteArray &line : csv.split('\n')) {
        if (line.startsWith("group,"))
            rows << line.trimmed();
    }
    return rows;
}

// The report of passes over steps first-last at a -107 dBm floor with carriers (step, dBm), the
// rest outside the limits and the groups in `off` switched off.
OccupancyReport reportOf(int first, int last, QList<std::pair<int, int>> carriers, QList<int> off = {},
                         int passes = 40)
{
    RecordingAnalysis analysis;
    for (int n = 1; n <= passes; ++n) {
        ScanRecord record;
        record.PassNumber = n;
        for (int step = 0; step < ScanRecord::StepCount; ++step) {
            // Later assignments win: the floor or the outside marker first, then a carrier, which
            // may even lie outside first-last, then the switched-off marker, which hides a carrier
            // in the same group.
            uint8_t level = step >= first && step <= last ? 107 : OutsideLimitsMarker;
            for (const auto &[at, dbm] : carriers)
                if (step == at)
                    level = uint8_t(-dbm);
            if (off.contains(Band::groupOfStep(step)))
                level = GroupOffMarker;
            // Last, peak and average get the same level, so the figures come out the same
            // whichever of the three the occupancy is computed from.
            record.LastLevels[size_t(step)] = record.PeakLevels[size_t(step)] =
                record.AverageLevels[size_t(step)] = level;
        }
        analysis.add(record, {n, std::nullopt});
    }
    // With passes = 0 the loop adds nothing and this is the report of an empty analysis, which the
    // "no passes" row relies on.
    return analysis.occupancy().report(DefaultOccupancyThresholdDbm);
}

// radio-sim's carriers as the demo has them: 906.4, 915.0 and 921.6 MHz.
const QList<std::pair<int, int>> DemoCarriers{{53, -72}, {96, -58}, {129, -80}};

QList<int> ranks(const std::vector<GroupAdvice> &advice)
{
    QList<int> list;
    for (const GroupAdvice &group : advice)
        list << group.rank;
    return list;
}

}  // namespace

// Qt Test calls a slot once for each row of the slot with the same name plus _data; QFETCH finds a
// column by its name, so the two must be renamed together.
class ChannelAdviceTest : public QObject {
    Q_OBJECT

private slots:
    void cleanestFirst()
    {
        OccupancyReport report;
        report.passes = 100;
        // A busy baseline, at or above the threshold in half the passes, which the groups set
        // below are told apart from. Those left alone stay exactly equal and test the tie.
        for (auto &group : report.groups)
            group = figures(100, 50, -80, -90, -60);
        report.groups[0] = figures(0, 0, {});                 // Lo 1 never measured: last
        report.groups[2] = figures(100, 0, -100, -105, -95);  // Grp 1: never busy, weak
        report.groups[3] = figures(100, 0, -98, -105, -95);   // Grp 2: never busy, a little stronger
        // Grp 3 and Grp 4 both have one busy pass, but 1 of 50 is 2 % and 1 of 100 is 1 %. The
        // share decides, not the count, so Grp 4 comes first.
        report.groups[4] = figures(50, 1, -99);               // Grp 3: busy 2 % of its passes
        report.groups[5] = figures(100, 1, -99);              // Grp 4: 1 %
        report.groups[6] = figures(100, 0, -98, -106, -95);   // Grp 5: as Grp 2, weaker median
        GroupFlags usable{};
        usable[2] = true;
        const std::vector<GroupAdvice> advice = channelAdvice(report, usable);
        // Share of busy passes first, then the 90th percentile (-100 before -98), then the median
        // (-106 before -105), which puts Grp 5 ahead of Grp 2.
        QCOMPARE(order(advice).mid(0, 5), (QStringList{"Grp 1", "Grp 5", "Grp 2", "Grp 4", "Grp 3"}));
        QCOMPARE(order(advice).last(), QStringLiteral("Lo 1"));
        // Equal groups keep the band order.
        QCOMPARE(order(advice).mid(5, 6), (QStringList{"Lo 2", "Grp 6", "Grp 7", "Grp 8", "Hi 1", "Hi 2"}));
        QVERIFY(advice[0].usable);
        QVERIFY(!advice[1].usable);
    }

    void aGroupBesideABusyStepRanksBelowThoseOtherwiseTiedWithIt()
    {
        // Five groups at the floor alone: the nearer a carrier, the later.
        const OccupancyReport report = reportOf(32, 159, DemoCarriers);
        const std::vector<GroupAdvice> advice = channelAdvice(report, groupsInsideLimits(9022, 9276));
        // Distances from a group's edge to the nearest carrier, at 0.2 MHz a step: Grp 8 starts at
        // step 144, 15 steps from 129, so 3.0 MHz; Grp 3 has 2.2, Grp 1 has 1.2, Grp 6 has 0.4 and
        // Grp 4 has 0.2. The three groups holding a carrier follow, weakest carrier first: -80,
        // -72, -58 dBm.
        QCOMPARE(order(advice).mid(0, 8),
                 (QStringList{"Grp 8", "Grp 3", "Grp 1", "Grp 6", "Grp 4", "Grp 7", "Grp 2", "Grp 5"}));
        QCOMPARE(advice[0].nearestBusyMHz, std::optional<double>(3.0));
        QCOMPARE(advice[4].nearestBusyMHz, std::optional<double>(0.2));  // Grp 4, beside 915.0 MHz
        // Rank 0 means unranked: the four groups outside 902.2-927.6 MHz are still listed, after
        // the ranked ones.
        QCOMPARE(ranks(advice), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    }

    void groupsOutsideTheLimitsOrNotMeasuredComeAfterUnranked_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("off");
        QTest::addColumn<QStringList>("order");
        // A recording of the whole band read with the default limits: Lo 1, as clean as any, is
        // outside them.
        QTest::newRow("outside the limits")
            << 0 << 191 << QList<int>{} << QStringList{"Grp 1", "Grp 2", "Grp 3", "Grp 4", "Grp 5", "Grp 6",
                                                       "Grp 7", "Grp 8", "Lo 1",  "Lo 2",  "Hi 1",  "Hi 2"};
        // Index 3 is Grp 2. It lies inside the limits but has no measured pass, so it loses its
        // rank yet still stands before the groups outside the limits.
        QTest::newRow("a group switched off")
            << 32 << 159 << QList<int>{3} << QStringList{"Grp 1", "Grp 3", "Grp 4", "Grp 5", "Grp 6", "Grp 7",
                                                         "Grp 8", "Grp 2", "Lo 1",  "Lo 2",  "Hi 1",  "Hi 2"};
    }

    void groupsOutsideTheLimitsOrNotMeasuredComeAfterUnranked()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, off);
        QFETCH(QStringList, order);
        const std::vector<GroupAdvice> advice =
            channelAdvice(reportOf(first, last, {}, off), groupsInsideLimits(9022, 9276));
        // The fetched variable hides the helper of the same name, so the helper needs the leading
        // ::.
        QCOMPARE(::order(advice), order);
        // Eight groups lie inside the limits. Subtracting off.size() holds only while the groups
        // switched off in a row are among those eight.
        const int ranked = 8 - int(off.size());
        for (int i = 0; i < int(advice.size()); ++i)
            QCOMPARE(advice[size_t(i)].rank, i < ranked ? i + 1 : 0);
    }

    void aSentenceNamesTheCleanest_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("off");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("the demo's carriers")
            << 32 << 159 << QList<int>{} << 40
            << "Cleanest: Grp 8 (924.6-927.6 MHz), at or above -90 dBm in 0 of its 40 passes; 90th "
               "percentile -107 dBm, median -107 dBm, strongest -107 dBm; the nearest busy step 3.0 MHz "
               "beyond its edge.";
        QTest::newRow("one group, no carrier near")
            << 32 << 47 << QList<int>{} << 3
            << "Cleanest: Grp 1 (902.2-905.2 MHz), at or above -90 dBm in 0 of its 3 passes; 90th percentile "
               "-107 dBm, median -107 dBm, strongest -107 dBm; no busy step within 3.2 MHz of it.";
        // Steps 0-15 are Lo 1 alone, which is measured but outside the limits, so there are passes
        // and still no group to recommend.
        QTest::newRow("none measured inside the limits")
            << 0 << 15 << QList<int>{} << 5
            << "No group inside the frequency limits was measured in the 5 passes.";
        QTest::newRow("no passes") << 32 << 159 << QList<int>{} << 0 << "No passes yet.";
    }

    void aSentenceNamesTheCleanest()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, off);
        QFETCH(int, passes);
        QFETCH(QString, sentence);
        // Carriers are added only for the row with the demo's name; the 32-159 row without passes
        // gets them too, but has no pass to put them in.
        const OccupancyReport report =
            reportOf(first, last, first == 32 && last == 159 ? DemoCarriers : QList<std::pair<int, int>>{},
                     off, passes);
        QCOMPARE(adviceSentence(channelAdvice(report, groupsInsideLimits(9022, 9276)), report), sentence);
    }

    // Limits are in tenths of a MHz and both ends count: 8990 is the first step of Lo 2 (899.0
    // MHz) and 9308 the first of Hi 1, whose last step, 933.8... lies below the limit's reach only
    // if the limit is lower.
    void groupsInsideTheLimits_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("inside");
        QTest::newRow("default limits") << 9022 << 9276 << "001111111100";
        QTest::newRow("the whole band") << 8958 << 9340 << "111111111111";
        QTest::newRow("Lo 2 and Hi 1") << 8990 << 9308 << "011111111110";
    }

    void groupsInsideTheLimits()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, inside);
        QString flags;
        for (const bool in : groupsInsideLimits(low, high))
            flags += in ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(flags, inside);
    }

    void figuresEqualTheReportToolsPassByPassAndForAnyThreshold_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::newRow("default") << -90.0;
        QTest::newRow("strong only") << -60.0;
        QTest::newRow("everything") << -120.0;
        // Levels are whole dB, so at -99.5 a level of -99 counts as busy and -100 does not; both
        // ways of computing must fall on the same side.
        QTest::newRow("between whole dB") << -99.5;
    }

    void figuresEqualTheReportToolsPassByPassAndForAnyThreshold()
    {
        QFETCH(double, threshold);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(AnalyzerFixture::writePasses(buffer, 1, 1500));
        bytes += "torn";  // a damaged tail changes neither

        // The analyzer's way: pass by pass, as a scan adds them, the threshold chosen afterwards.
        RecordingAnalysis analysis;
        for (int n = 1; n <= 1500; ++n) {
            const ScanRecord record = AnalyzerFixture::variedPass(n);
            analysis.add(record, {n, parseWallClock(record.PassTime)});
        }
        const OccupancyReport report = analysis.occupancy().report(threshold);
        QCOMPARE(groupRows(formatOccupancyCsv(report)), groupRows(reportCsv(bytes, threshold)));
        // Guards the comparison above, which would also pass if neither text had any group rows.
        QCOMPARE(groupRows(reportCsv(bytes, threshold)).size(), 12);
        // With no group usable the advice must still carry the report's figures. It comes in
        // ranking order, so the report is indexed by group.group, not by position.
        for (const GroupAdvice &group : channelAdvice(report, {}))
            QCOMPARE(group.figures.passesMeasured, report.groups[size_t(group.group)].passesMeasured);
    }

    void rangeTexts()
    {
        // A range runs from a group's first step to its last, 15 steps of 0.2 MHz or 3.0 MHz
        // further up. Index 12 is past the last group and gives an empty text.
        QCOMPARE(groupRangeText(0), QStringLiteral("895.8-898.8"));
        QCOMPARE(groupRangeText(2), QStringLiteral("902.2-905.2"));
        QCOMPARE(groupRangeText(11), QStringLiteral("931.0-934.0"));
        QCOMPARE(groupRangeText(12), QString());
    }
};

// Runs the slots without creating an application object. The moc file is included below because
// the Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(ChannelAdviceTest)
#include "ChannelAdviceTest.moc"
