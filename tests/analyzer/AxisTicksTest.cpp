/*
 * Checks how tick steps, labels and positions are chosen for the frequency and level axes of a
 * plot. The frequency functions take the text measure as a callback, and the tests pass a
 * fixed-width one, so the expected steps follow from plain arithmetic and not from an installed
 * font. Data-driven cases pin the chosen step for given sizes, a sweep over many widths checks
 * spacing and bounds, and the last tests cover exact positions, edge labels and axes without
 * extent.
 */
#include "analyzer/AxisTicks.h"

#include <QTest>

namespace {

// Seven pixels a character, as a small font draws digits.
int sevenPerChar(const QString &text)
{
    return int(text.size()) * 7;
}

constexpr int Gap = 8;

}  // namespace

class AxisTicksTest : public QObject {
    Q_OBJECT

private slots:
    // A step fits when its pixels hold one label plus Gap. At 700 px the full band has about 18.3
    // px per MHz, so 1 MHz is below the 29 px needed and 2 MHz, at 36.6 px, is taken.
    void frequencyStepAdaptsToTheWidth_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("step");
        // Full band, 38.2 MHz: "915" is 21 px, so a label needs 29 px.
        QTest::newRow("full band, wide") << 895.8 << 934.0 << 1800 << 1.0;
        QTest::newRow("full band, default window") << 895.8 << 934.0 << 700 << 2.0;
        QTest::newRow("full band, narrow") << 895.8 << 934.0 << 250 << 5.0;
        QTest::newRow("full band, tiny") << 895.8 << 934.0 << 60 << 20.0;
        // Zoomed to 4 MHz: one-decimal labels "915.5" are 35 px.
        QTest::newRow("4 MHz, wide") << 913.0 << 917.0 << 1800 << 0.2;
        QTest::newRow("4 MHz, medium") << 913.0 << 917.0 << 400 << 0.5;
        // At 37.5 px per MHz this passes only because whole-MHz steps drop the decimal: "915"
        // needs 29 px, while "915.0" would need 43 px.
        QTest::newRow("4 MHz, narrow") << 913.0 << 917.0 << 150 << 1.0;
    }

    void frequencyStepAdaptsToTheWidth()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, width);
        QFETCH(double, step);
        QCOMPARE(frequencyTickStep({start, stop}, width, sevenPerChar, Gap), step);
    }

    void frequencyLabelsNeverCollide()
    {
        // The views mix round limits with limits that fall between steps, such as 914.37, so the
        // first tick is often not at the left edge.
        const QList<FrequencyView> views{
            {895.8, 934.0}, {902.2, 927.6}, {913.0, 917.0}, {900.05, 901.05}, {914.37, 921.91}};
        for (const FrequencyView &view : views) {
            for (int width = 20; width <= 4000; width += 7) {
                // The last argument is the room a label may use beyond the ends of the axis. With
                // 0, labels must stay wholly inside it.
                const auto ticks = frequencyTicks(view, width, sevenPerChar, Gap, 0);
                for (size_t i = 1; i < ticks.size(); ++i) {
                    const double room = ticks[i].position - ticks[i - 1].position;
                    // Labels are centred on their ticks, so two neighbours use half of each width
                    // between them, plus the gap. A blanked label counts as 0 px wide.
                    const double needed =
                        (sevenPerChar(ticks[i].label) + sevenPerChar(ticks[i - 1].label)) / 2.0 + Gap;
                    QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1-%2 MHz at %3 px")
                                                            .arg(view.startMHz)
                                                            .arg(view.stopMHz)
                                                            .arg(width)));
                }
                for (const AxisTick &tick : ticks) {
                    // The small tolerance absorbs floating-point error in positions computed for
                    // ticks at either end.
                    QVERIFY(tick.position >= -1e-6 && tick.position <= width + 1e-6);
                    if (!tick.label.isEmpty()) {
                        QVERIFY(tick.position - sevenPerChar(tick.label) / 2.0 >= 0);
                        QVERIFY(tick.position + sevenPerChar(tick.label) / 2.0 <= width);
                    }
                }
            }
        }
    }

    void frequencyTicksSitOnWholeSteps()
    {
        const auto ticks = frequencyTicks({913.0, 917.0}, 1800, sevenPerChar, Gap, 20);
        // 4 MHz in steps of 0.2 gives 20 intervals, hence 21 ticks with both ends included.
        QCOMPARE(ticks.size(), size_t(21));
        QCOMPARE(ticks.front().label, QStringLiteral("913.0"));
        QCOMPARE(ticks[1].label, QStringLiteral("913.2"));
        QCOMPARE(ticks.back().label, QStringLiteral("917.0"));
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at 0.0, so
        // the first position has to be exact.
        QCOMPARE(ticks.front().position, 0.0);
        // Tick 10 is 915.0 MHz: 2 MHz from the start at 450 px per MHz.
        QCOMPARE(ticks[10].position, 900.0);
        QCOMPARE(ticks.back().position, 1800.0);

        const auto whole = frequencyTicks({895.8, 934.0}, 700, sevenPerChar, Gap, 20);
        // Ticks are multiples of the step, not offsets from the start: with step 2 the first one
        // at or after 895.8 is 896.
        QCOMPARE(whole.front().label, QStringLiteral("896"));
        QCOMPARE(whole.back().label, QStringLiteral("934"));
    }

    void labelsPastTheRoomAreLeftOut()
    {
        // 913.0 sits on the left edge: half its 35 px label needs 17.5 px of room.
        const auto without = frequencyTicks({913.0, 917.0}, 400, sevenPerChar, Gap, 0);
        // The tick itself stays in the list and only its text is blanked. The next one, 913.5 at
        // 50 px, spans 32.5 to 67.5 px and keeps its label.
        QVERIFY(without.front().label.isEmpty());
        QVERIFY(!without[1].label.isEmpty());
        const auto with = frequencyTicks({913.0, 917.0}, 400, sevenPerChar, Gap, 18);
        QCOMPARE(with.front().label, QStringLiteral("913.0"));
    }

    void levelStepAdaptsToTheHeight_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("step");
        // Labels 15 px tall with a 4 px gap need 19 px between ticks.
        QTest::newRow("80 dB, tall") << -40 << -120 << 800 << 2;
        QTest::newRow("80 dB, default") << -40 << -120 << 400 << 5;
        // 80 dB over 150 px is 1.875 px per dB, so a step of 10 gives 18.75 px, just short of 19,
        // and the choice moves on to 20.
        QTest::newRow("80 dB, short") << -40 << -120 << 150 << 20;
        QTest::newRow("80 dB, tiny") << -40 << -120 << 30 << 100;
        QTest::newRow("10 dB, tall") << -80 << -90 << 400 << 1;
        QTest::newRow("199 dB") << 0 << -199 << 300 << 20;
    }

    void levelStepAdaptsToTheHeight()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, height);
        QFETCH(int, step);
        QCOMPARE(levelTickStep(top, bottom, height, 15, 4), step);
        const auto ticks = levelTicks(top, bottom, height, 15, 4);
        // Starting at 1 also covers lists with fewer than two ticks, as in the tiny case, where
        // -100 is the only multiple of 100 in range.
        for (size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(std::abs(ticks[i].position - ticks[i - 1].position) >= 19 - 1e-9);
        for (const AxisTick &tick : ticks) {
            QVERIFY(tick.position >= 0 && tick.position <= height);
            // The int cast truncates toward zero, so a value that drifted to -119.999 would show
            // up here as a wrong label.
            QCOMPARE(tick.label, QString::number(int(tick.value)));
            QCOMPARE(int(tick.value) % step, 0);
        }
    }

    void levelTicksFromTopToBottom()
    {
        // 80 dB in steps of 5 gives 17 ticks. The list begins with the lowest level, which has the
        // largest position because pixels count down from the top.
        const auto ticks = levelTicks(-40, -120, 400, 15, 4);
        QCOMPARE(ticks.size(), size_t(17));
        QCOMPARE(ticks.front().label, QStringLiteral("-120"));
        QCOMPARE(ticks.front().position, 400.0);
        QCOMPARE(ticks.back().label, QStringLiteral("-40"));
        QCOMPARE(ticks.back().position, 0.0);
    }

    void degenerateAxesHaveNoTicks()
    {
        QVERIFY(frequencyTicks({895.8, 934.0}, 0, sevenPerChar, Gap, 0).empty());
        QVERIFY(frequencyTicks({895.8, 934.0}, -5, sevenPerChar, Gap, 0).empty());
        // The level axis needs top above bottom: an empty range and a reversed one both yield an
        // empty list, as does a height of 0.
        QVERIFY(levelTicks(-40, -40, 400, 15, 4).empty());
        QVERIFY(levelTicks(-120, -40, 400, 15, 4).empty());
        QVERIFY(levelTicks(-40, -120, 0, 15, 4).empty());
    }
};

// No application object is needed, since label sizes are passed in as numbers or through
// sevenPerChar.
QTEST_APPLESS_MAIN(AxisTicksTest)
#include "AxisTicksTest.moc"
