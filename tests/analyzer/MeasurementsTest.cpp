/*
 * Checks the figures measured on a trace: the steps between two frequencies, the noise floor over
 * a range, the floor around a marker, the summed power of a channel, and the list of steps that
 * rose against a reference. Traces are built as step and magnitude pairs by levelsOf(), on an
 * otherwise unmeasured band, or by spanOf(), on a flat -105 dBm floor. A default StepRange covers
 * the whole band. Steps that are switched off, outside the limits or 0 have no reading and must
 * neither count nor add to a result; where nothing is left, the result is an empty optional.
 */
#include "analyzer/Measurements.h"
#include "analyzer/ChangeList.h"

#include <QTest>

namespace {

using Levels = QList<std::pair<int, int>>;  // step, magnitude

// Steps outside the limits, the given ones set.
StepLevels levelsOf(const Levels &levels)
{
    StepLevels trace;
    trace.fill(OutsideLimitsMarker);
    for (const auto &[step, magnitude] : levels)
        trace[size_t(step)] = uint8_t(magnitude);
    return trace;
}

// The default span 902.2-927.6 MHz at -105 dBm, the given steps set.
StepLevels spanOf(const Levels &levels)
{
    Levels all;
    for (int step = 32; step < 160; ++step)
        all.append({step, 105});
    // The given steps come after the floor in the list, and levelsOf() applies it in order, so
    // they overwrite the floor.
    return levelsOf(all + levels);
}

}  // namespace

// Needed for the StepRange columns in the tables below.
Q_DECLARE_METATYPE(StepRange)

class MeasurementsTest : public QObject {
    Q_OBJECT

private slots:
    void stepsBetweenFrequencies_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("first");  // -1: no step
        QTest::addColumn<int>("last");
        QTest::newRow("Grp 3 by its frequencies") << 908.6 << 911.6 << 64 << 79;
        // Both ends are included, so a range of zero width on a step gives that step. Frequencies
        // like 906.4 have no exact binary form, and rounding must not lose it.
        QTest::newRow("one step") << 906.4 << 906.4 << 53 << 53;
        // The steps inside are 906.4, 906.6 and 906.8 MHz, numbers 53 to 55.
        QTest::newRow("between steps take those inside") << 906.3 << 906.9 << 53 << 55;
        QTest::newRow("no step between") << 906.3 << 906.35 << -1 << -1;
        // The low end is raised to step 0, and 900.0 MHz is step 21.
        QTest::newRow("held to the band") << 890.0 << 900.0 << 0 << 21;
        QTest::newRow("the band's last step") << 934.0 << 940.0 << 191 << 191;
        QTest::newRow("above the band") << 934.1 << 940.0 << -1 << -1;
        // Reversed ends are not swapped here; they give no range.
        QTest::newRow("the wrong way round") << 911.6 << 908.6 << -1 << -1;
        QTest::newRow("not a number") << qQNaN() << 908.6 << -1 << -1;
        QTest::newRow("infinite") << 900.0 << qInf() << -1 << -1;
    }

    void stepsBetweenFrequencies()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, first);
        QFETCH(int, last);
        const std::optional<StepRange> range = stepsBetweenMHz(low, high);
        QCOMPARE(range.has_value(), first >= 0);
        // The comparison needs the extra parentheses: without them the macro would split its
        // arguments at the comma inside the braces.
        if (range)
            QCOMPARE(*range, (StepRange{first, last}));
        // Group index 4 is Grp 3, the same steps its frequencies gave in the table.
        QCOMPARE(groupSteps(4), (StepRange{64, 79}));
    }

    // The floor is the middle level of the range, not the mean, so a few strong carriers leave it
    // at -105. With an even count the weaker of the two middle levels is taken.
    void noiseFloor_data()
    {
        QTest::addColumn<StepLevels>("levels");
        QTest::addColumn<StepRange>("range");
        QTest::addColumn<int>("floorDbm");  // 0: none
        QTest::newRow("the span") << spanOf({}) << StepRange{} << -105;
        QTest::newRow("carriers do not lift it")
            << spanOf({{53, 60}, {54, 62}, {96, 50}}) << StepRange{} << -105;
        // One step at -60 among fifteen at -105 does not move the middle.
        QTest::newRow("a group with a carrier in it") << spanOf({{70, 60}}) << groupSteps(4) << -105;
        // Weakest first -110, -108, -100, -90: rank 2 of 4.
        QTest::newRow("an even count, the weaker middle")
            << levelsOf({{40, 100}, {41, 110}, {42, 90}, {43, 108}}) << StepRange{40, 43} << -108;
        // Only step 40 is a reading; the other three are dropped before the middle is looked for.
        QTest::newRow("skipped steps are no readings")
            << levelsOf({{40, 100}, {41, GroupOffMarker}, {42, 0}, {43, 250}}) << StepRange{40, 43} << -100;
        QTest::newRow("a range without readings") << spanOf({}) << groupSteps(0) << 0;
    }

    void noiseFloor()
    {
        QFETCH(StepLevels, levels);
        QFETCH(StepRange, range);
        QFETCH(int, floorDbm);
        // 0 stands for an empty result, which works because no row expects a floor of 0 dBm.
        QCOMPARE(noiseFloorDbm(levels, range).value_or(0), floorDbm);
    }

    void noiseMarker_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("dbm");  // 0: none
        // A carrier over five steps at 94-98 and a wide one over 120-131.
        QTest::newRow("on a carrier it reads the floor beside it") << 96 << -105;
        // Of steps 24-40 only 32-40 have readings; the floor is taken from those nine.
        QTest::newRow("at the edge of the span") << 32 << -105;
        QTest::newRow("outside the limits") << 10 << 0;
        // Steps 117-133: 12 of 17 on the carrier.
        QTest::newRow("within a carrier wider than the marker's reach") << 125 << -70;
    }

    void noiseMarker()
    {
        QFETCH(int, step);
        QFETCH(int, dbm);
        Levels carrier{{94, 80}, {95, 70}, {96, 60}, {97, 70}, {98, 80}};
        for (int s = 120; s <= 131; ++s)
            carrier.append({s, 70});
        QCOMPARE(noiseMarkerDbm(spanOf(carrier), step).value_or(0), dbm);
    }

    // Powers are added in mW and only the sum is turned back into dBm, so two equal steps give 3
    // dB more, not twice the figure.
    void channelPower_data()
    {
        QTest::addColumn<StepLevels>("levels");
        QTest::addColumn<StepRange>("range");
        QTest::addColumn<double>("dbm");  // 0: none
        QTest::addColumn<int>("steps");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("one step") << levelsOf({{50, 60}}) << StepRange{50, 50} << -60.0 << 1
                                  << QByteArray("-60.0");
        // 10 log10(2e-6 mW)
        QTest::newRow("two equal steps")
            << levelsOf({{50, 60}, {51, 60}}) << StepRange{} << -56.98970004 << 2 << QByteArray("-57.0");
        // 10 log10(1e-6 + 1e-7 mW)
        QTest::newRow("a weaker step adds little")
            << levelsOf({{50, 60}, {51, 70}}) << StepRange{} << -59.58607315 << 2 << QByteArray("-59.6");
        // 10 log10(16 * 10^-10.5 mW)
        QTest::newRow("a group on the floor")
            << spanOf({}) << groupSteps(2) << -92.95880017 << 16 << QByteArray("-93.0");
        // 10 log10(10^-5.5 + 15 * 10^-10.5 mW): the carrier is all of it
        QTest::newRow("a group with a carrier")
            << spanOf({{70, 55}}) << groupSteps(4) << -54.99934861 << 16 << QByteArray("-55.0");
        // Steps 30 and 31 are outside the limits, 34 is switched off and 35 is 0, which leaves
        // two: -105 + 3.01 dB.
        QTest::newRow("skipped steps are not summed")
            << levelsOf({{32, 105}, {33, 105}, {34, GroupOffMarker}, {35, 0}}) << StepRange{30, 35}
            << -101.98970004 << 2 << QByteArray("-102.0");
        QTest::newRow("nothing to sum") << spanOf({}) << groupSteps(11) << 0.0 << 0 << QByteArray();
    }

    void channelPower()
    {
        QFETCH(StepLevels, levels);
        QFETCH(StepRange, range);
        QFETCH(double, dbm);
        QFETCH(int, steps);
        QFETCH(QByteArray, text);
        // The test slot has the same name as the function it tests and hides it inside the class,
        // hence the ::.
        const ChannelPower power = ::channelPower(levels, range);
        // A trace kept to the tenth sums alike.
        const ChannelPower ofTenths = ::channelPower(tenthsOfLevels(levels), range);
        QCOMPARE(ofTenths.steps, power.steps);
        QCOMPARE(ofTenths.dbm.has_value(), power.dbm.has_value());
        if (power.dbm)
            QVERIFY(std::abs(*ofTenths.dbm - *power.dbm) < 1e-9);
        QCOMPARE(power.steps, steps);
        // The power is empty exactly when no step was summed; the 0.0 in the last row is never
        // compared.
        QCOMPARE(power.dbm.has_value(), steps > 0);
        if (power.dbm) {
            QVERIFY2(std::abs(*power.dbm - dbm) < 1e-7, QByteArray::number(*power.dbm, 'f', 8));
            QCOMPARE(powerDbmText(*power.dbm), text);
        }
    }

    void channelPowerOfAnAverageToTheTenth()
    {
        // Steps not set stay 0. Step 52 is in the range below but has no reading, so two steps are
        // summed, at -57.8 and -58.2 dBm.
        StepTenths average{};
        average[50] = 578;
        average[51] = 582;
        // 10 log10(10^-5.78 + 10^-5.82 mW)
        const ChannelPower power = ::channelPower(average, {50, 52});
        QCOMPARE(power.steps, 2);
        QVERIFY(std::abs(*power.dbm - -54.98510) < 1e-4);
    }

    // The change list: steps where the last trace rose above the reference's 90th percentile by
    // more than the threshold.
    void changes_data()
    {
        QTest::addColumn<StepLevels>("now");
        QTest::addColumn<double>("thresholdDb");
        QTest::addColumn<QString>("changes");  // step:reference/now/difference
        QTest::newRow("nothing changed") << spanOf({{96, 60}}) << 6.0 << "";
        QTest::newRow("a new carrier over three steps")
            << spanOf({{96, 60}, {120, 90}, {121, 75}, {122, 90}}) << 6.0
            << "120:-105/-90/15 121:-105/-75/30 122:-105/-90/15";
        // -99 against -105 is a rise of exactly 6 dB; the comparison is strict, so it takes the 7
        // dB of the next row.
        QTest::newRow("exactly the threshold is no change") << spanOf({{96, 60}, {120, 99}}) << 6.0 << "";
        QTest::newRow("a dB more is") << spanOf({{96, 60}, {120, 98}}) << 6.0 << "120:-105/-98/7";
        QTest::newRow("a known carrier grew")
            << spanOf({{96, 50}, {130, 80}}) << 6.0 << "96:-60/-50/10 130:-95/-80/15";
        QTest::newRow("what fell is no change") << spanOf({{96, 90}, {130, 110}}) << 6.0 << "";
        // Step 120 is switched off now, so it has no level to compare, whatever the reference
        // holds.
        QTest::newRow("steps not measured now")
            << levelsOf({{96, 50}, {120, GroupOffMarker}}) << 6.0 << "96:-60/-50/10";
        QTest::newRow("a lower threshold") << spanOf({{96, 58}}) << 1.5 << "96:-60/-58/2";
    }

    void changes()
    {
        QFETCH(StepLevels, now);
        QFETCH(double, thresholdDb);
        QFETCH(QString, changes);
        // The reference has two known carriers, -60 dBm at step 96 and -95 at step 130, on the
        // -105 floor. A row that leaves step 130 on the floor shows it falling, which must not be
        // listed.
        StepLevels reference = spanOf({{96, 60}, {130, 95}});
        reference[140] = 0;  // never measured in the reference
        // A strong level where the reference has none, set in every row: without something to
        // compare with it must not appear as a change.
        now[140] = 50;
        QStringList rows;
        for (const LevelChange &change : levelChanges(now, reference, thresholdDb))
            rows << QStringLiteral("%1:%2/%3/%4")
                        .arg(change.step)
                        .arg(change.referenceDbm)
                        .arg(change.nowDbm)
                        .arg(change.differenceDb);
        // Joining the rows checks their order as well, by rising step.
        QCOMPARE(rows.join(QLatin1Char(' ')), changes);
    }
};

QTEST_APPLESS_MAIN(MeasurementsTest)
#include "MeasurementsTest.moc"
