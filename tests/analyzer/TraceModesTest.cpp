/*
 * Feeds passes one at a time to MaxHold and AverageTrace and checks the level they then show for
 * step 96, along with the texts that describe their modes. A pass is outside the limits everywhere
 * but at that step, so step 97 beside it must show 0, which stands for no level. Both objects
 * carry state from pass to pass, so each data row builds a new one and the order of its list
 * matters. Levels are magnitudes of negative dBm: a stronger reading is a smaller number, and a
 * decaying hold counts upwards.
 */
#include "analyzer/TraceModes.h"

#include <QTest>

namespace {

constexpr int Step = 96;
// A marker instead of a magnitude, so a pass given this value has no reading at step 96.
constexpr int Unmeasured = GroupOffMarker;

// A pass whose step 96 holds `level` and whose step 97 was never measured.
StepLevels passWith(int level)
{
    StepLevels levels;
    levels.fill(OutsideLimitsMarker);
    levels[Step] = uint8_t(level);
    return levels;
}

}  // namespace

Q_DECLARE_METATYPE(AverageMode::Kind)

class TraceModesTest : public QObject {
    Q_OBJECT

private slots:
    void maxHold_data()
    {
        QTest::addColumn<double>("decay");           // dB/s
        QTest::addColumn<QList<int>>("levels");      // magnitudes of step 96, pass by pass
        QTest::addColumn<QList<double>>("seconds");  // since the pass before
        QTest::addColumn<int>("held");               // magnitude; 0 none
        QTest::newRow("the strongest since the reset")
            << 0.0 << QList<int>{100, 90, 95} << QList<double>{0, 1, 1} << 90;
        QTest::newRow("no reading yet") << 0.0 << QList<int>{Unmeasured} << QList<double>{0} << 0;
        // The hold falls from 90 to 92 and then 94; the readings of 100 are weaker and do not stop
        // it yet.
        QTest::newRow("falling 2 dB/s") << 2.0 << QList<int>{90, 100, 100} << QList<double>{0, 1, 1} << 94;
        // Six seconds at 2 dB/s would take the hold to 102, but it stops at the reading of 100.
        QTest::newRow("until the readings hold it") << 2.0 << QList<int>{90, 100, 100, 100, 100, 100, 100}
                                                    << QList<double>{0, 1, 1, 1, 1, 1, 1} << 100;
        QTest::newRow("a stronger reading takes over")
            << 2.0 << QList<int>{90, 80} << QList<double>{0, 1} << 80;
        // 90.5 shows as 90 and 91.5 as 92: halves to even.
        QTest::newRow("in fractions of a dB, shown whole")
            << 0.5 << QList<int>{90, 100} << QList<double>{0, 1} << 90;
        QTest::newRow("halves to even")
            << 0.5 << QList<int>{90, 100, 100, 100} << QList<double>{0, 1, 1, 1} << 92;
        // Four frames of 0.25 s lose 0.5 dB each, 2 dB in all, the same as one pass after a full
        // second. The fractions must be kept between calls, since rounding each time would lose
        // them.
        QTest::newRow("frame by frame as pass by pass")
            << 2.0 << QList<int>{90, 100, 100, 100, 100} << QList<double>{0, 0.25, 0.25, 0.25, 0.25} << 92;
        QTest::newRow("unmeasured, the hold keeps falling")
            << 2.0 << QList<int>{90, Unmeasured} << QList<double>{0, 2} << 94;
        // 195 plus 50 dB of decay would be 245, so the hold is stopped at 199.
        QTest::newRow("never below the weakest level")
            << 10.0 << QList<int>{195, Unmeasured} << QList<double>{0, 5} << 199;
        // Taken as it stands, -30 s would raise the hold by 60 dB, from 90 to 30.
        QTest::newRow("a clock that went back decays nothing")
            << 2.0 << QList<int>{90, 100} << QList<double>{0, -30} << 90;
    }

    void maxHold()
    {
        QFETCH(double, decay);
        QFETCH(QList<int>, levels);
        QFETCH(QList<double>, seconds);
        QFETCH(int, held);
        MaxHold hold({decay});
        // The two lists are read by one index and must be equally long. The first entry of seconds
        // is 0, as no pass came before it.
        for (qsizetype i = 0; i < levels.size(); ++i)
            hold.add(passWith(levels[i]), seconds[i]);
        QCOMPARE(int(hold.levels()[Step]), held);
        QCOMPARE(int(hold.levels()[Step + 1]), 0);
        hold.reset();
        QCOMPARE(int(hold.levels()[Step]), 0);
    }

    void average_data()
    {
        QTest::addColumn<AverageMode::Kind>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("average");  // magnitude; 0 none
        using K = AverageMode::Kind;
        // 305 / 3 is 101.67, shown as 102.
        QTest::newRow("since reset") << K::SinceReset << 10 << QList<int>{100, 101, 104} << 102;
        QTest::newRow("since reset, halves to even") << K::SinceReset << 10 << QList<int>{100, 101} << 100;
        QTest::newRow("since reset, up to even") << K::SinceReset << 10 << QList<int>{101, 102} << 102;
        // Both the marker and a plain 0 count as no reading, so the mean is 210 / 2 and not 210 /
        // 4.
        QTest::newRow("passes that skipped the step do not count")
            << K::SinceReset << 10 << QList<int>{100, Unmeasured, 0, 110} << 105;
        QTest::newRow("nothing measured") << K::SinceReset << 10 << QList<int>{Unmeasured} << 0;
        QTest::newRow("the last two") << K::LastPasses << 2 << QList<int>{100, 110, 120} << 115;
        // Nine passes go through a window of three, so the oldest must be dropped again and again;
        // 110, 120 and 130 remain.
        QTest::newRow("the last three of many")
            << K::LastPasses << 3 << QList<int>{50, 60, 70, 80, 90, 100, 110, 120, 130} << 120;
        // The window counts passes, not readings: the unmeasured pass pushes 100 out, and 120
        // stands alone instead of a mean of 110.
        QTest::newRow("the last two, one of them unmeasured")
            << K::LastPasses << 2 << QList<int>{100, Unmeasured, 120} << 120;
        // The only reading has left the window, so the trace goes back to showing none.
        QTest::newRow("the last two, neither measured")
            << K::LastPasses << 2 << QList<int>{100, Unmeasured, Unmeasured} << 0;
        QTest::newRow("the last pass") << K::LastPasses << 1 << QList<int>{100, 110} << 110;
        // The first N readings make a running mean; then each weighs 1/N.
        QTest::newRow("exponential, still the running mean")
            << K::Exponential << 4 << QList<int>{100, 110, 120} << 110;
        // 105, then 105 + (120 - 105) / 2 = 112.5, shown as 112.
        QTest::newRow("exponential over two") << K::Exponential << 2 << QList<int>{100, 110, 120} << 112;
        // 112.5 + (90 - 112.5) / 2 = 101.25.
        QTest::newRow("exponential over two, on")
            << K::Exponential << 2 << QList<int>{100, 110, 120, 90} << 101;
        QTest::newRow("exponential over one is the last")
            << K::Exponential << 1 << QList<int>{100, 110, 117} << 117;
    }

    void average()
    {
        QFETCH(AverageMode::Kind, kind);
        QFETCH(int, n);
        QFETCH(QList<int>, levels);
        QFETCH(int, average);
        AverageTrace trace({kind, n});
        for (const int level : levels)
            trace.addPass(passWith(level));
        QCOMPARE(int(trace.levels()[Step]), average);
        QCOMPARE(int(trace.levels()[Step + 1]), 0);

        // A new mode starts afresh.
        trace.setMode({AverageMode::Kind::SinceReset, n});
        QCOMPARE(int(trace.levels()[Step]), 0);
        trace.addPass(passWith(77));
        QCOMPARE(int(trace.levels()[Step]), 77);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        using K = AverageMode::Kind;
        // The text is made here, while the rows are built; texts() only compares two strings.
        // Empty braces stand for the default mode, which for the hold means no decay.
        QTest::newRow("max hold") << maxHoldModeText({}) << "max hold";
        QTest::newRow("decaying") << maxHoldModeText({2}) << "max hold decaying 2 dB/s";
        QTest::newRow("decaying slowly") << maxHoldModeText({0.5}) << "max hold decaying 0.5 dB/s";
        QTest::newRow("since reset") << averageModeText({}) << "average since reset";
        QTest::newRow("last N") << averageModeText({K::LastPasses, 10}) << "average of the last 10 passes";
        QTest::newRow("last 1") << averageModeText({K::LastPasses, 1}) << "average of the last pass";
        QTest::newRow("exponential") << averageModeText({K::Exponential, 8})
                                     << "exponential average over 8 passes";
        // The count is limited to 10000 in the text.
        QTest::newRow("N held to its range")
            << averageModeText({K::LastPasses, 1'000'000}) << "average of the last 10000 passes";
    }

    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

QTEST_APPLESS_MAIN(TraceModesTest)
#include "TraceModesTest.moc"
