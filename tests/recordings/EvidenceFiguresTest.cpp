/*
 * Checks the figures drawn from a recording against values worked out by hand. Most tests build
 * records with chosen start times and levels, and feed() passes them to a timeline, an hourly
 * table or a search for busy runs, numbering the passes from 1. The figures are read only after
 * every sink has been told that the records are finished. Calendar seconds and the occupancy
 * shades are checked directly, without records.
 */
#include "RecordingFixture.h"

#include "recordings/BusyRuns.h"
#include "recordings/HourlyOccupancy.h"
#include "recordings/PassTimeline.h"

#include <QTest>

using namespace RecordingFixture;

namespace {

using Seconds = QList<int>;
using Levels = QList<int>;  // one magnitude per pass; 0 for a group not measured

// UTC serves here as a plain wall clock without clock changes, so addSecs moves the written time
// by exactly the seconds given.
const QDateTime Start(QDate(2026, 10, 25), QTime(1, 0, 0), Qt::UTC);

// Passes whose starts lie the given seconds apart on their own wall clock, Grp 3 at the given
// levels (-110 dBm where none are given), every other group at -110 dBm.
QList<ScanRecord> passes(const Seconds &intervals, const Levels &grp3 = {})
{
    // Levels are stored as magnitudes, 110 for -110 dBm. A level of 0 becomes the marker for a
    // group that was not measured.
    QList<ScanRecord> records;
    QDateTime at = Start;
    // There is one pass more than there are intervals: four intervals give five passes, and
    // intervals[n - 1] lies just before record n.
    for (qsizetype n = 0; n <= intervals.size(); ++n) {
        if (n > 0)
            at = at.addSecs(intervals[n - 1]);
        ScanRecord record = pass(int(n + 1), formatPassTime(at), 110);
        const int level = n < grp3.size() ? grp3[n] : 110;
        for (int step = 64; step < 80; ++step)
            record.LastLevels[size_t(step)] = level == 0 ? GroupOffMarker : uint8_t(level);
        records << record;
    }
    return records;
}

// Every sink sees a record before the next one is read, and finish comes once, after the last
// record.
void feed(const QList<ScanRecord> &records, const std::vector<RecordSink *> &sinks)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        const PassContext context{i + 1, parseWallClock(records[i].PassTime)};
        for (RecordSink *sink : sinks)
            sink->add(records[i], context);
    }
    for (RecordSink *sink : sinks)
        sink->finish();
}

// Groups count from 0 and hold 16 steps each here, so index 4 begins at step 64, the first that
// passes() sets.
constexpr int Grp3 = 4;

}  // namespace

class EvidenceFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void civilSecondsCountLikeTheCalendar_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("leap day") << QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), Qt::UTC);
        // 1900 divides by 100 but not by 400, so 1 March follows 28 February. The time lies before
        // 1970, so the count is negative.
        QTest::newRow("no leap century") << QDateTime(QDate(1900, 3, 1), QTime(12, 0), Qt::UTC);
        // Clocks in Central Europe skip 02:30 on this night. The count knows no zone and must take
        // the time as written.
        QTest::newRow("the clocks change") << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
        QTest::newRow("last year") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    }

    void civilSecondsCountLikeTheCalendar()
    {
        QFETCH(QDateTime, time);
        const WallClock clock{time.date().year(), time.date().month(),  time.date().day(),
                              time.time().hour(), time.time().minute(), time.time().second()};
        QCOMPARE(civilSeconds(clock), time.toSecsSinceEpoch());
    }

    void timelineFindsGapsAndCoverage_data()
    {
        QTest::addColumn<Seconds>("intervals");
        QTest::addColumn<int>("zoneChangeAtPass");  // 0: no account of the zone
        QTest::addColumn<qint64>("passSeconds");
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("covered");
        QTest::addColumn<int>("gaps");
        QTest::addColumn<int>("backward");
        // The last pass has no successor and counts with the mean length, so four intervals of 30
        // s make 120 + 30 = 150 s.
        QTest::newRow("steady") << Seconds{30, 30, 30, 30} << 0 << qint64(30) << qint64(150) << qint64(150)
                                << 0 << 0;
        // An interval is a gap from three typical passes on, 91 s here.
        QTest::newRow("a slow pass is no gap")
            << Seconds{30, 30, 90, 30, 30} << 0 << qint64(42) << qint64(252) << qint64(252) << 0 << 0;
        // The gap stays out of the mean and the coverage but not out of the span: 1350 + 30 = 1380
        // s against 4 * 30 + 30 = 150 s.
        QTest::newRow("an outage") << Seconds{30, 30, 1230, 30, 30} << 0 << qint64(30) << qint64(1380)
                                   << qint64(150) << 1 << 0;
        QTest::newRow("two outages") << Seconds{30, 600, 30, 30, 900, 30} << 0 << qint64(30) << qint64(1650)
                                     << qint64(150) << 2 << 0;
        // The night the clocks go back: 02:59:30 CEST is followed by 02:00:00 CET.
        QTest::newRow("clocks back, zone unknown")
            << Seconds{30, 30, -3570, 30} << 0 << qint64(30) << qint64(30) << qint64(120) << 0 << 1;
        // The offset falls from 7200 to 3600 s at pass 4, so the step of -3570 s is really 30 s.
        // In the row above, without zones, the last pass reads earlier than the first: the span
        // shrinks to one pass, and only the three forward intervals are covered, 90 + 30 = 120 s.
        QTest::newRow("clocks back, zone in the account")
            << Seconds{30, 30, -3570, 30} << 4 << qint64(30) << qint64(150) << qint64(150) << 0 << 0;
    }

    void timelineFindsGapsAndCoverage()
    {
        QFETCH(Seconds, intervals);
        QFETCH(int, zoneChangeAtPass);
        QFETCH(qint64, passSeconds);
        QFETCH(qint64, span);
        QFETCH(qint64, covered);
        QFETCH(int, gaps);
        QFETCH(int, backward);
        std::vector<ZoneSpan> zones;
        if (zoneChangeAtPass > 0)
            zones = {{1, Start, QStringLiteral("Europe/Berlin"), QStringLiteral("CEST"), 7200},
                     {zoneChangeAtPass, Start, QStringLiteral("Europe/Berlin"), QStringLiteral("CET"), 3600}};
        // The braces are needed: with parentheses this line would declare a function.
        PassTimeline timeline{PassClock(zones)};
        feed(passes(intervals), {&timeline});
        QCOMPARE(timeline.datedPasses(), intervals.size() + 1);
        QCOMPARE(timeline.passSeconds(), passSeconds);
        QCOMPARE(timeline.spanSeconds(), span);
        QCOMPARE(timeline.coveredSeconds(), covered);
        QCOMPARE(int(timeline.gaps().size()), gaps);
        QCOMPARE(timeline.backwardSteps(), backward);
        // Only the row with a single outage gets here. Its length runs from the start of pass 3 to
        // the start of pass 4. Another row with just one gap would have to fit these numbers too.
        if (gaps == 1) {
            QCOMPARE(timeline.gaps().front().lastPass, 3);
            QCOMPARE(timeline.gaps().front().nextPass, 4);
            QCOMPARE(timeline.gaps().front().seconds(), 1230);
        }
    }

    void hourlyOccupancyTellsWhenInTheDay()
    {
        // Three days of a pass an hour: Grp 3 busy (-70 dBm) from 05:00 to 06:59 on each of them,
        // and at 23:00 on the first day only.
        QList<ScanRecord> records;
        QDateTime at(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
        for (int n = 1; n <= 72; ++n, at = at.addSecs(3600)) {
            const int hour = at.time().hour();
            // Pass 24 is 23:00 on the first day, so the bound on n leaves that hour quiet on the
            // other two days.
            const bool busy = hour == 5 || hour == 6 || (hour == 23 && n <= 24);
            ScanRecord record = pass(n, formatPassTime(at), 110);
            for (int step = 64; step < 80; ++step)
                record.LastLevels[size_t(step)] = busy ? 70 : 110;
            records << record;
        }
        // A strong pass without a readable time belongs to no hour, so it must change none of the
        // counts below.
        records << pass(73, "no time at all", 70);
        HourlyOccupancy hourly;
        feed(records, {&hourly});
        QCOMPARE(hourly.days(), 3);
        QCOMPARE(hourly.passesInHour(5), 3);
        QCOMPARE(hourly.cell(5, Grp3, -90).passesAtOrAbove, 3);
        // One busy pass out of the three that fell into this hour.
        QCOMPARE(hourly.cell(23, Grp3, -90).percent(), 100.0 / 3);
        QCOMPARE(hourly.cell(12, Grp3, -90).passesAtOrAbove, 0);
        QCOMPARE(hourly.cell(5, Grp3, -60).passesAtOrAbove, 0);
        // 05:00 and 06:00 are equally busy, and the earlier hour wins.
        QCOMPARE(hourly.busiestHour(Grp3, -90), 5);
        QCOMPARE(hourly.busiestHour(Grp3, -60), 0);          // never busy: the first hour with passes
        QCOMPARE(hourly.busiestHour(0, -90), std::nullopt);  // "Lo 1", never measured
        QVERIFY(!hourly.sameEveryHour(Grp3, -90));
        QVERIFY(hourly.sameEveryHour(Grp3, -60));       // never busy
        QVERIFY(hourly.sameEveryHour(Grp3 + 1, -120));  // Grp 4 at -110 dBm: always busy
    }

    void occupancyShadesRunFromPaleToDark()
    {
        QCOMPARE(occupancyShade(0), 0xfffffadcu);
        QCOMPARE(occupancyShade(50), 0xfff59628u);
        QCOMPARE(occupancyShade(100), 0xff8c0a0au);
        // Percentages outside 0 to 100 take the shade of the nearer end.
        QCOMPARE(occupancyShade(-5), occupancyShade(0));
        QCOMPARE(occupancyShade(250), occupancyShade(100));
    }

    void busyRunsEndWhereTheGroupRests_data()
    {
        QTest::addColumn<Seconds>("intervals");
        QTest::addColumn<Levels>("grp3");
        QTest::addColumn<double>("thresholdDbm");
        QTest::addColumn<qint64>("passes");
        QTest::addColumn<qint64>("firstPass");
        QTest::newRow("the longer of two runs")
            << Seconds{30, 30, 30, 30, 30, 30} << Levels{70, 70, 110, 70, 70, 70, 110} << -90.0 << qint64(3)
            << qint64(4);
        QTest::newRow("the earlier of two as long")
            << Seconds{30, 30, 30, 30} << Levels{70, 70, 110, 70, 70} << -90.0 << qint64(2) << qint64(1);
        // Nobody knows whether the group was busy in a pass not measured, so the run is neither
        // carried across it nor lengthened by it.
        QTest::newRow("a pass not measured ends a run")
            << Seconds{30, 30, 30, 30} << Levels{70, 70, 0, 70, 70} << -90.0 << qint64(2) << qint64(1);
        // All six passes are busy, but the 1200 s between the third and the fourth split them into
        // two runs of three, and the earlier one is kept.
        QTest::newRow("a gap ends a run") << Seconds{30, 30, 1200, 30, 30} << Levels{70, 70, 70, 70, 70, 70}
                                          << -90.0 << qint64(3) << qint64(1);
        // -90 dBm equals the threshold and counts, while -91 dBm is weaker and ends the run after
        // two passes.
        QTest::newRow("at the threshold is busy")
            << Seconds{30, 30} << Levels{90, 90, 91} << -90.0 << qint64(2) << qint64(1);
        QTest::newRow("never busy") << Seconds{30, 30} << Levels{110, 110, 110} << -90.0 << qint64(0)
                                    << qint64(0);
        // At the -90 dBm of the other groups nothing here would be busy. At -100 dBm the two
        // passes at -98 dBm are.
        QTest::newRow("a threshold of the group's own")
            << Seconds{30, 30, 30} << Levels{104, 98, 98, 104} << -100.0 << qint64(2) << qint64(2);
    }

    void busyRunsEndWhereTheGroupRests()
    {
        QFETCH(Seconds, intervals);
        QFETCH(Levels, grp3);
        QFETCH(double, thresholdDbm);
        QFETCH(qint64, passes);
        QFETCH(qint64, firstPass);
        GroupThresholds thresholds{};
        thresholds.fill(-90);
        thresholds[Grp3] = thresholdDbm;
        BusyRuns runs(thresholds, PassClock{}, 91, LevelStatistics::AllPasses);
        // The fetched variable of the same name hides the function, so the leading colons are
        // needed to reach it.
        feed(::passes(intervals, grp3), {&runs});
        const BusyRuns::Run &run = runs.longest(Grp3);
        QCOMPARE(run.passes, passes);
        QCOMPARE(run.first.pass, firstPass);
        // Without a run there are no first and last times to look into, so these checks are left
        // out.
        if (passes > 0) {
            QCOMPARE(run.last.pass, firstPass + passes - 1);
            // Times are starts of passes: three passes 30 s apart lie 60 s from first to last.
            QCOMPARE(*run.last.seconds - *run.first.seconds, 30 * (passes - 1));
            QVERIFY(run.first.text().startsWith("2026-10-25T01:"));
        }
        QCOMPARE(runs.longest(Grp3 + 1).passes, 0);  // -110 dBm everywhere else
    }

    void busyRunsCountOnlyThePassesOfTheFirstReading()
    {
        GroupThresholds thresholds{};
        thresholds.fill(-90);
        // The last argument ends the count at pass 3. All five passes are busy, yet the fourth and
        // fifth must not lengthen the run.
        BusyRuns runs(thresholds, PassClock{}, 91, 3);
        feed(passes(Seconds{30, 30, 30, 30}, Levels{70, 70, 70, 70, 70}), {&runs});
        QCOMPARE(runs.longest(Grp3).passes, 3);
    }
};

QTEST_GUILESS_MAIN(EvidenceFiguresTest)
#include "EvidenceFiguresTest.moc"
