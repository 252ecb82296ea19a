/*
 * Checks the free functions that build the readout of one step: its text, its average in tenths,
 * its frequency, the gate that says whether it follows and has values, and the place of its box.
 * Qt Test runs each slot ending in _data first and then the slot of the same name once per row, so
 * the expected results stand in the rows and the test bodies only fetch and compare. The rows pass
 * their inputs as plain values and share no state, so they may run in any order. Levels go in as
 * negated dBm: 85 stands for -85 dBm.
 */
#include "display/ReadoutText.h"

#include <QTest>

using Entry = std::optional<SpectrumEntry>;

// Test rows keep their cells by meta type, so addColumn and QFETCH can carry an optional entry
// only once it is declared here.
Q_DECLARE_METATYPE(Entry)

class ReadoutTextTest : public QObject {
    Q_OBJECT

private slots:
    void textOfAStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("scanActive");
        QTest::addColumn<QString>("text");

        // Lines are parted by CR LF, with none after the average. The four values go into one
        // arg() call, which fills all the places in a single pass.
        const auto four = [](const char *freq, const char *last, const char *peak, const char *ave) {
            return QStringLiteral("Freq: %1 mHz\r\nLast: %2\r\nPeak: %3\r\nAve: %4")
                .arg(QLatin1String(freq), QLatin1String(last), QLatin1String(peak), QLatin1String(ave));
        };
        // A disabled step keeps its frequency, but an empty line and one word replace all three
        // levels.
        const auto disabled = [](const char *freq) {
            return QStringLiteral("Freq: %1 mHz\r\n\r\nDISABLED").arg(QLatin1String(freq));
        };

        // The four numbers are last level, peak, sum and count. The average is 852 / 10 = 85.2,
        // shown with the sign turned round as -85.2.
        QTest::newRow("step 32 during a scan")
            << 32 << Entry({85, 71, 852, 10}) << true << four("902.2", "-85", "-71", "-85.2");
        QTest::newRow("step 32 after the scan ended: still Sum / Count")
            << 32 << Entry({85, 71, 852, 10}) << false << four("902.2", "-85", "-71", "-85.2");
        // 341 / 4 = 85.25, which goes to 85.3; rounding half to even would give 85.2.
        QTest::newRow("a half rounds away from zero")
            << 40 << Entry({85, 70, 341, 4}) << true << four("903.8", "-85", "-70", "-85.3");
        // 85.35 has no exact binary form; the average shown is the true one.
        QTest::newRow("85.35 rounds up")
            << 40 << Entry({85, 70, 1707, 20}) << true << four("903.8", "-85", "-70", "-85.4");
        // Only the exact quotient decides: 85.349 rounded first to 85.35 and then again would
        // wrongly end at 85.4.
        QTest::newRow("85.349 rounds down")
            << 40 << Entry({85, 70, 85349, 1000}) << true << four("903.8", "-85", "-70", "-85.3");
        // With a count of 0 there is nothing to divide by. During a scan the last level, 87,
        // stands in for the average, and the sum of 0 is not shown.
        QTest::newRow("no reading yet during a scan: the last level")
            << 50 << Entry({87, 80, 0, 0}) << true << four("905.8", "-87", "-80", "-87.0");
        // The count is 0 here as well, but outside a scan the third number is itself the average:
        // 84 is shown, not the last level 87.
        QTest::newRow("replayed outside a scan: the recorded average")
            << 50 << Entry({87, 80, 84, 0}) << false << four("905.8", "-87", "-80", "-84.0");
        // The whole part of the average is padded to two digits, hence -05.0 for 45 / 9, while
        // last and peak are not padded.
        QTest::newRow("a strong level keeps two digits")
            << 60 << Entry({5, 3, 45, 9}) << true << four("907.8", "-5", "-3", "-05.0");
        QTest::newRow("a weak level takes three")
            << 60 << Entry({120, 110, 1199, 10}) << true << four("907.8", "-120", "-110", "-119.9");
        // A negative stored value is a level above zero, so its minus sign disappears: -52 / 10 is
        // -5.2 and reads 05.2.
        QTest::newRow("above 0 dBm after a large attenuation")
            << 60 << Entry({-5, -7, -52, 10}) << true << four("907.8", "5", "7", "05.2");
        // Zero keeps the minus sign in all three levels.
        QTest::newRow("a step never filled")
            << 176 << Entry(SpectrumEntry{}) << false << four("931.0", "-0", "-0", "-00.0");
        QTest::newRow("first step") << 0 << Entry({90, 90, 90, 1}) << true
                                    << four("895.8", "-90", "-90", "-90.0");
        QTest::newRow("last step") << 191 << Entry({90, 90, 90, 1}) << true
                                   << four("934.0", "-90", "-90", "-90.0");
        // The last level alone marks a disabled step, from 200 upward. The rows below pair such a
        // value with ordinary peaks, sums and counts, and none of those is shown.
        QTest::newRow("200: not measured") << 40 << Entry({200, 200, 200, 0}) << false << disabled("903.8");
        QTest::newRow("201: outside the limits")
            << 40 << Entry({201, 201, 201, 0}) << false << disabled("903.8");
        QTest::newRow("any byte above") << 40 << Entry({255, 32, 32, 0}) << false << disabled("903.8");
        QTest::newRow("during a scan too") << 40 << Entry({200, 71, 852, 10}) << true << disabled("903.8");
        // No step is there: the readout names none.
        const QString blank = QStringLiteral("Freq:\r\nLast:\r\nPeak:\r\nAve:\r\n");
        // An empty entry gives the bare labels whatever the step and the scan flag are. Unlike the
        // filled text, this one ends with a line break.
        QTest::newRow("spare column right of 934.0") << 192 << Entry() << true << blank;
        QTest::newRow("left of the band") << -1 << Entry() << true << blank;
        QTest::newRow("far right of the band") << 700 << Entry() << false << blank;
    }
    void textOfAStep()
    {
        QFETCH(int, step);
        QFETCH(Entry, entry);
        QFETCH(bool, scanActive);
        QFETCH(QString, text);
        QCOMPARE(readoutText(step, entry, scanActive), text);
    }

    // An entry with a count of 0 would show its last level, -90.0, during a scan. One made by
    // recordedEntry must give its own average, -88.0, with the flag either way.
    void recordedPassShowsItsAverageDuringAScan()
    {
        const SpectrumEntry recorded = recordedEntry(90, 80, 88);
        QCOMPARE(readoutText(40, recorded, true),
                 QStringLiteral("Freq: 903.8 mHz\r\nLast: -90\r\nPeak: -80\r\nAve: -88.0"));
        QCOMPARE(readoutText(40, recorded, false), readoutText(40, recorded, true));
        QCOMPARE(readoutText(40, recordedEntry(200, 200, 200), true),
                 QStringLiteral("Freq: 903.8 mHz\r\n\r\nDISABLED"));
    }

    // The whole part has at least two digits and grows as needed; the sign stands before the
    // padding, so -12 becomes -01.2.
    void tenthsInTheAverageFormat_data()
    {
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("text");

        QTest::newRow("85.2") << qint64{852} << "85.2";
        QTest::newRow("0.5") << qint64{5} << "00.5";
        QTest::newRow("zero") << qint64{0} << "00.0";
        QTest::newRow("199.9") << qint64{1999} << "199.9";
        QTest::newRow("negative") << qint64{-12} << "-01.2";
        // Ten times the largest 32-bit value: the tenths have to stay 64 bits wide all the way to
        // the text.
        QTest::newRow("huge") << qint64{21474836470} << "2147483647.0";
    }
    void tenthsInTheAverageFormat()
    {
        QFETCH(qint64, tenths);
        QFETCH(QString, text);
        QCOMPARE(formatTenthsOfLevel(tenths), text);
    }

    void averageOfExtremeEntriesDoesNotOverflow()
    {
        // Dividing by 1 leaves the full sum, and turning it into tenths multiplies by 10, which no
        // longer fits 32 bits.
        const SpectrumEntry most{100, 100, std::numeric_limits<int32_t>::max(), 1};
        QCOMPARE(readoutAverageTenths(most, true), int64_t{std::numeric_limits<int32_t>::max()} * 10);
        // -21474836480 / 3 is -7158278826.67, so the result also shows that negative averages
        // round to the nearest tenth, not toward zero.
        const SpectrumEntry least{100, 100, std::numeric_limits<int32_t>::min(), 3};
        QCOMPARE(readoutAverageTenths(least, true), int64_t{-7158278827});
    }

    // The two answers differ in one row only: the first pass of a scan has values but the readout
    // does not follow yet. Without a scan both depend on whether any record is shown.
    void gate_data()
    {
        QTest::addColumn<bool>("scanActive");
        QTest::addColumn<int>("passCount");
        QTest::addColumn<qint64>("recordsShown");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<bool>("hasValues");

        QTest::newRow("first pass of a scan") << true << 1 << qint64{0} << false << true;
        QTest::newRow("second pass") << true << 2 << qint64{1} << true << true;
        QTest::newRow("later pass, bar moved on") << true << 9 << qint64{8} << true << true;
        QTest::newRow("no scan, a recording of one pass") << false << 0 << qint64{1} << true << true;
        QTest::newRow("no scan, a recording of two") << false << 0 << qint64{2} << true << true;
        QTest::newRow("no scan, no pass shown") << false << 0 << qint64{0} << false << false;
    }
    void gate()
    {
        QFETCH(bool, scanActive);
        QFETCH(int, passCount);
        QFETCH(qint64, recordsShown);
        QFETCH(bool, follows);
        QFETCH(bool, hasValues);
        const ReadoutGate gate{scanActive, passCount, recordsShown};
        QCOMPARE(readoutFollowsGate(gate), follows);
        QCOMPARE(readoutHasValues(gate), hasValues);
    }

    void stepUnderThePointer_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("stepWidth");
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("step");

        // The step is the column, x / stepWidth, plus 32 less the low band steps. With no low
        // band, x = 60 is column 1 and gives 33.
        QTest::newRow("first column, no low band") << 0 << 60 << 0 << 32;
        QTest::newRow("end of the first column") << 59 << 60 << 0 << 32;
        QTest::newRow("second column") << 60 << 60 << 0 << 33;
        QTest::newRow("one low band") << 0 << 60 << 16 << 16;
        QTest::newRow("both low bands") << 0 << 45 << 32 << 0;
        QTest::newRow("spare column") << 160 * 60 << 60 << 0 << 192;
        // The division must round down, not toward zero. Otherwise x = -1 would land in column 0
        // and name step 0, a real step, instead of -1.
        QTest::newRow("just left of the plot") << -1 << 60 << 32 << -1;
        QTest::newRow("a column left of the plot") << -60 << 60 << 32 << -1;
        QTest::newRow("further left") << -61 << 60 << 32 << -2;
    }
    void stepUnderThePointer()
    {
        QFETCH(int, x);
        QFETCH(int, stepWidth);
        QFETCH(int, lowBandSteps);
        QFETCH(int, step);
        QCOMPARE(readoutStep(x, stepWidth, lowBandSteps), step);
    }

    void boxLeft_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("left");

        // A plot 10000 wide and a box 1395 wide: it stops at 8545.
        QTest::newRow("middle") << 5000 << 4940;
        // The box normally starts 60 left of the pointer. From x = 10000 - 1395 - 60 = 8545 on it
        // stays at 8545, so between 8544 and 8545 its left edge jumps from 8484 to 8545.
        QTest::newRow("last place left of the pointer") << 8544 << 8484;
        QTest::newRow("at the stop") << 8545 << 8545;
        QTest::newRow("right edge") << 9999 << 8545;
        QTest::newRow("beyond the right edge") << 20000 << 8545;
        // There is no matching stop on the left: the box may begin at -60, outside the plot.
        QTest::newRow("left edge") << 0 << -60;
    }
    void boxLeft()
    {
        QFETCH(int, x);
        QFETCH(int, left);
        QCOMPARE(readoutLeft(x, 10000, 1395), left);
    }

    void boxTop_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("twipsPerPixelY");
        QTest::addColumn<int>("top");

        // The top is y less the height 855 less five pixels: 2000 - 855 - 75 = 1070.
        QTest::newRow("low on the plot") << 2000 << 15.0 << 1070;
        QTest::newRow("top just at 120") << 1050 << 15.0 << 120;
        // A computed top below 120 is replaced by 60, not by 120: here 1049 - 855 - 75 = 119.
        QTest::newRow("top just above 120") << 1049 << 15.0 << 60;
        QTest::newRow("top of the plot") << 0 << 15.0 << 60;
        QTest::newRow("above the plot") << -300 << 15.0 << 60;
        QTest::newRow("12 twips a pixel") << 2000 << 12.0 << 1085;
        // Five pixels are 74.5 twips, which leaves 1070.5; the half goes to the even 1070.
        QTest::newRow("a fraction of a twip rounds to even") << 2000 << 14.9 << 1070;
    }
    void boxTop()
    {
        QFETCH(int, y);
        QFETCH(double, twipsPerPixelY);
        QFETCH(int, top);
        QCOMPARE(readoutTop(y, 855, twipsPerPixelY), top);
    }

    // Step 0 is 895.8 and each step adds 0.2, also far outside the band: 895.8 - 4480 × 0.2 =
    // -0.2. The whole part is padded to three digits after the sign.
    void frequencyOfAnyStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");

        QTest::newRow("902.2") << 32 << "902.2";
        QTest::newRow("927.6") << 159 << "927.6";
        QTest::newRow("below 100 MHz") << -4000 << "095.8";
        QTest::newRow("below zero") << -4480 << "-000.2";
    }
    void frequencyOfAnyStep()
    {
        QFETCH(int, step);
        QFETCH(QString, text);
        QCOMPARE(readoutFrequency(step), text);
    }
};

// No application object is created; the functions under test get by with plain values and strings.
QTEST_APPLESS_MAIN(ReadoutTextTest)
#include "ReadoutTextTest.moc"
