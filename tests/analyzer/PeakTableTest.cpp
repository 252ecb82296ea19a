/*
 * Checks how findPeaks() picks peaks out of a trace of level bytes, how nextPeakStep() moves
 * between them and how peakTableCsv() writes them out. A trace stores a level as its dBm value
 * without the minus sign, so a smaller byte is a stronger level. The data functions build traces
 * with trace(); the tests pass them to findPeaks() and turn the result into one string with
 * rowsText(), so that order, level and prominence are compared at once. Qt Test pairs a test with
 * its rows by name, so peaks_data() has to be renamed together with peaks().
 */
#include "analyzer/PeakTable.h"

#include <QTest>

namespace {

using Levels = QList<std::pair<int, int>>;  // step, magnitude

// A trace of the default span: a flat noise floor at -105 dBm on steps 32-159, the rest
// outside the limits, with the given steps set.
StepLevels trace(const Levels &levels, int floor = 105)
{
    StepLevels trace;
    // The marker goes in first, so that steps below 32 and from 160 up hold no reading and take no
    // part in the noise floor.
    trace.fill(OutsideLimitsMarker);
    for (int step = 32; step < 160; ++step)
        trace[size_t(step)] = uint8_t(floor);
    // Set after the floor, which would overwrite them otherwise. Of two pairs for the same step,
    // the later one stays.
    for (const auto &[step, magnitude] : levels)
        trace[size_t(step)] = uint8_t(magnitude);
    return trace;
}

// Peaks are written as step:dBm/prominence in the order they arrive, so a wrong sort order fails
// the comparison as well. The minus sign is part of the pattern because the level is a magnitude:
// step 96, level 60 and prominence 45 give "96:-60/45".
QString rowsText(const std::vector<Peak> &peaks)
{
    QStringList rows;
    for (const Peak &peak : peaks)
        rows << QStringLiteral("%1:-%2/%3").arg(peak.step).arg(peak.level).arg(peak.prominenceDb);
    return rows.join(QLatin1Char(' '));
}

}  // namespace

class PeakTableTest : public QObject {
    Q_OBJECT

private slots:
    void peaks_data()
    {
        QTest::addColumn<StepLevels>("levels");
        QTest::addColumn<QString>("peaks");  // step:dBm/prominence, strongest first
        QTest::newRow("flat: nothing stands out") << trace({}) << "";
        // The steps on either side fall away from 96 without a dip, so none of them is a top. With
        // nothing stronger in the trace, the prominence is measured down to the floor: 105 - 60 =
        // 45.
        QTest::newRow("one carrier over five steps is one peak")
            << trace({{94, 80}, {95, 70}, {96, 60}, {97, 72}, {98, 85}}) << "96:-60/45";
        QTest::newRow("a flat top is one peak at its first step")
            << trace({{95, 60}, {96, 60}, {97, 60}}) << "95:-60/45";
        // The lesser top at 97 has -61 dBm and the col at 96 has -62, so it stands 1 dB out and is
        // dropped.
        QTest::newRow("a 2 dB dip does not split a carrier")
            << trace({{95, 60}, {96, 62}, {97, 61}}) << "95:-60/45";
        // With the col at -64 the same top stands 3 dB out, which the default criteria accept.
        QTest::newRow("a 3 dB dip does") << trace({{95, 60}, {96, 64}, {97, 61}}) << "95:-60/45 97:-61/3";
        QTest::newRow("separate carriers on the floor")
            << trace({{60, 50}, {70, 70}, {80, 60}, {90, 90}, {100, 55}})
            << "60:-50/55 100:-55/50 80:-60/45 70:-70/35 90:-90/15";
        // Step 62 has stronger peaks on both sides, with cols of -70 on the left and -80 on the
        // right. The higher col counts, so it stands 10 dB out and not 20. Step 64 has a stronger
        // peak on its left only, beyond the col at -80, which gives 25.
        QTest::newRow("prominence against the higher of the two cols")
            << trace({{60, 50}, {61, 70}, {62, 60}, {63, 80}, {64, 55}}) << "60:-50/55 64:-55/25 62:-60/10";
        // Left of step 34 the trace holds nothing stronger, only -92, which would leave it 2 dB.
        // The side towards the stronger step 36 decides: the col at 35 has -100, which gives 10.
        QTest::newRow("a side without a stronger step does not count")
            << trace({{32, 92}, {33, 92}, {34, 90}, {35, 100}, {36, 70}}) << "36:-70/35 34:-90/10";
        QTest::newRow("the three carriers of the simulated radio")
            << trace({{53, 62}, {96, 55}, {129, 66}}) << "96:-55/50 53:-62/43 129:-66/39";
    }

    void peaks()
    {
        QFETCH(StepLevels, levels);
        QFETCH(QString, peaks);
        QCOMPARE(rowsText(findPeaks(levels)), peaks);
    }

    // A peak counts when it stands far enough above the trace's noise floor (the median of its
    // measured steps) and out of its neighbourhood.
    void peaksThatCount_data()
    {
        QTest::addColumn<StepLevels>("levels");
        QTest::addColumn<double>("aboveFloorDb");
        QTest::addColumn<double>("prominenceDb");
        QTest::addColumn<QString>("peaks");
        // The bumps stand 6, 9, 10 and 45 dB above the floor. Four raised steps of 128 leave the
        // median at -105.
        const StepLevels bumps = trace({{50, 99}, {60, 96}, {70, 95}, {80, 60}});  // floor -105
        // Step 70 is exactly 10 dB above the floor and is kept: the threshold itself still counts.
        QTest::newRow("bumps of the floor are no peaks") << bumps << 10.0 << 3.0 << "80:-60/45 70:-95/10";
        QTest::newRow("a lower floor threshold lets them in")
            << bumps << 6.0 << 3.0 << "80:-60/45 70:-95/10 60:-96/9 50:-99/6";
        QTest::newRow("exactly at the floor threshold")
            << bumps << 9.0 << 3.0 << "80:-60/45 70:-95/10 60:-96/9";
        // All four bumps pass the floor threshold of 6 dB, but those at 60 and 50 stand out by 9
        // and 6 dB, less than the 9.5 asked for.
        QTest::newRow("the prominence still counts") << bumps << 6.0 << 9.5 << "80:-60/45 70:-95/10";
        // Step 73 is a top 24 dB above the floor, but just 1 dB above the -82 on both sides of it.
        QTest::newRow("above the floor but not out of its shoulder")
            << trace({{70, 80}, {71, 60}, {72, 82}, {73, 81}, {74, 82}}) << 10.0 << 3.0 << "71:-60/45";
        // Levels from -113 to -107 as the simulated radio's noise with 3 dB of jitter.
        StepLevels jittered = trace({{53, 72}, {96, 58}, {129, 80}});
        // The remainder runs from 0 to 6, and the carriers keep the levels set above. Some bumps
        // of this noise pass the prominence test: one at -108 stands 4 dB out of its cols. They
        // are dropped because they lie 2 or 3 dB above the median of -110, short of the 10 asked
        // for.
        for (int step = 32; step < 160; ++step) {
            if (step != 53 && step != 96 && step != 129)
                jittered[size_t(step)] = uint8_t(107 + (step * 5) % 7);
        }
        QTest::newRow("the simulated radio's carriers over its jittered noise")
            << jittered << 10.0 << 3.0 << "96:-58/55 53:-72/41 129:-80/33";
        // More than half the steps strong: their level is the floor, and only what stands above
        // it counts.
        Levels busy;
        // 78 of the 128 measured steps get -70 dBm, so the median is -70 and not the -105 of the
        // rest.
        for (int step = 32; step < 110; ++step)
            busy.append({step, 70});
        // 10 dB above that median, so it just passes, while the plateau lies 0 dB above it. Its
        // prominence is still taken from the lowest level, -105, which gives 45.
        busy.append({120, 60});
        QTest::newRow("a band mostly occupied") << trace(busy) << 10.0 << 3.0 << "120:-60/45";
    }

    void peaksThatCount()
    {
        QFETCH(StepLevels, levels);
        QFETCH(double, aboveFloorDb);
        QFETCH(double, prominenceDb);
        QFETCH(QString, peaks);
        // The count is raised to the number of steps so that the two thresholds alone decide which
        // peaks are left.
        const PeakCriteria criteria{
            .count = Band::StepCount, .aboveFloorDb = aboveFloorDb, .prominenceDb = prominenceDb};
        QCOMPARE(rowsText(findPeaks(levels, criteria)), peaks);
    }

    void nextPeak_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("next");  // -1: none that way
        QTest::newRow("from the band's start") << 0 << true << 53;
        QTest::newRow("on to the second") << 53 << true << 96;
        QTest::newRow("on to the third") << 96 << true << 129;
        QTest::newRow("none past the last") << 129 << true << -1;
        QTest::newRow("back from between") << 100 << false << 96;
        QTest::newRow("back to the first") << 96 << false << 53;
        QTest::newRow("none before the first") << 53 << false << -1;
        QTest::newRow("from a step beside a peak") << 52 << true << 53;
    }

    void nextPeak()
    {
        QFETCH(int, from);
        QFETCH(bool, right);
        QFETCH(int, next);
        // The list comes strongest first, as steps 96, 53, 129, while the rows expect band order.
        // nextPeakStep() therefore has to compare step numbers and can't take the neighbour in the
        // list.
        const std::vector<Peak> peaks =
            findPeaks(trace({{53, 62}, {96, 55}, {129, 66}}), {.count = Band::StepCount});
        QCOMPARE(peaks.front().step, 96);  // the strongest peak
        const auto step = nextPeakStep(peaks, from, right ? PeakDirection::Right : PeakDirection::Left);
        QCOMPARE(step.value_or(-1), next);
    }

    void bytesThatAreNoReadingAreSkipped()
    {
        // Read as magnitudes, the 0 would be the strongest level of all. Without it, the
        // readings either side of the unread steps meet: no col lies between them.
        StepLevels levels = trace({{70, 60}, {71, 0}, {72, 250}, {73, 202}, {74, 61}});
        // Step 74 now follows directly on 70 and is weaker, so it is part of the same slope.
        QCOMPARE(rowsText(findPeaks(levels)), QStringLiteral("70:-60/45"));
        // A real reading between the two makes a col at -100, and 74 stands 39 dB out of it.
        levels[72] = 100;
        QCOMPARE(rowsText(findPeaks(levels)), QStringLiteral("70:-60/45 74:-61/39"));
        for (uint8_t &level : levels) {
            if (isMeasured(level))
                level = GroupOffMarker;
        }
        // With a single measured step, the median is that step's own level. It stands 0 dB above
        // the floor and is no peak, however strong.
        levels[100] = 60;
        QVERIFY(findPeaks(levels).empty());
        // Without a measured step there is no median to take, and the result is an empty list.
        StepLevels empty;
        empty.fill(GroupOffMarker);
        QVERIFY(findPeaks(empty).empty());
    }

    void tenStrongestOfMore()
    {
        Levels carriers;
        // Fourteen carriers, nine steps apart from 34 to 151 and 1 dB weaker each time, from -50
        // to -63 dBm.
        for (int i = 0; i < 14; ++i)
            carriers.append({34 + 9 * i, 50 + i});
        const std::vector<Peak> peaks = findPeaks(trace(carriers));
        QCOMPARE(peaks.size(), size_t(10));
        QCOMPARE(peaks.front().step, 34);
        // The default count keeps ten, so the last one is the carrier of i = 9, at step 115 with
        // -59 dBm.
        QCOMPARE(peaks.back().step, 34 + 9 * 9);
        QCOMPARE(findPeaks(trace(carriers), {.count = 3}).size(), size_t(3));
        // -50 ... -55 stand 50 dB out
        QCOMPARE(findPeaks(trace(carriers), {.count = 20, .prominenceDb = 50}).size(), size_t(6));
        // The carrier of i lies 55 - i dB above the floor of -105, so i = 0 to 5 reach 50 dB.
        QCOMPARE(findPeaks(trace(carriers), {.count = 20, .aboveFloorDb = 50}).size(), size_t(6));
    }

    void csvForTheClipboard()
    {
        // The rows are written in the order given, not sorted by step. Frequency and group come
        // from the step number, and a row without a time keeps its last comma, so the number of
        // columns stays the same.
        const std::vector<PeakRow> rows{{96, -55, QStringLiteral("2009-10-30T16:48:49")}, {0, -80, {}}};
        QCOMPARE(peakTableCsv(rows), QByteArray("mhz,dbm,group,time\r\n"
                                                "915.0,-55,Grp 5,2009-10-30T16:48:49\r\n"
                                                "895.8,-80,Lo 1,\r\n"));
        QCOMPARE(peakTableCsv({}), QByteArray("mhz,dbm,group,time\r\n"));
    }
};

QTEST_APPLESS_MAIN(PeakTableTest)
#include "PeakTableTest.moc"
