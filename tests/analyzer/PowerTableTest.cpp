#include "analyzer/PowerTable.h"

#include <QTest>

#include <cmath>

namespace {

// The default span at -100 dBm, carriers at 906.4 MHz (-62) and 915.0 MHz (-55); the average a
// tenth below.
AnalyzerTraces carrierTraces()
{
    AnalyzerTraces traces;
    for (StepLevels *levels : {&traces.last, &traces.peak, &traces.min}) {
        levels->fill(OutsideLimitsMarker);
        for (int step = 32; step < 160; ++step)
            (*levels)[size_t(step)] = 100;
        (*levels)[53] = 62;
        (*levels)[96] = 55;
    }
    traces.average = tenthsOfLevels(traces.last);
    for (int16_t &tenths : traces.average)
        if (tenths > 0)
            ++tenths;
    return traces;
}

// 10 log10 of the sum of 10^(L/10) over the levels given, n times `floor` besides.
double summed(std::initializer_list<double> levels, int floors = 0, double floor = -100)
{
    double milliwatts = floors * std::pow(10.0, floor / 10);
    for (const double level : levels)
        milliwatts += std::pow(10.0, level / 10);
    return 10 * std::log10(milliwatts);
}

}  // namespace

class PowerTableTest : public QObject {
    Q_OBJECT

private slots:
    void theSpanTheMarkersAndEveryGroup()
    {
        Markers markers;
        markers.marker[0] = {true, 53, MarkerTracking::Off, false};
        markers.marker[2] = {true, 96, MarkerTracking::Off, true};
        const std::vector<PowerRow> rows = powerRows(carrierTraces(), markers, {900.0, 920.0});
        QCOMPARE(int(rows.size()), 1 + 1 + 12);
        QCOMPARE(rows[0].name, QStringLiteral("Span shown"));
        QCOMPARE(rows[0].steps, (StepRange{21, 121}));
        QCOMPARE(rows[0].last.steps, 121 - 32 + 1);  // the steps measured in view
        QCOMPARE(rows[1].name, QStringLiteral("Markers 1-3"));
        QCOMPARE(rows[1].steps, (StepRange{53, 96}));
        QCOMPARE(rows[1].last.steps, 44);
        QVERIFY(std::abs(*rows[1].last.dbm - summed({-62, -55}, 42)) < 1e-9);
        QVERIFY(std::abs(*rows[1].average.dbm - summed({-62.1, -55.1}, 42, -100.1)) < 1e-9);
        QCOMPARE(rows[1].floorDbm, std::optional<int>(-100));
        // Grp 5 holds the strongest carrier; Lo 1 lies outside the limits.
        QCOMPARE(rows[2].name, QStringLiteral("Lo 1"));
        QCOMPARE(rows[2].last.steps, 0);
        QVERIFY(!rows[2].last.dbm && !rows[2].floorDbm);
        QCOMPARE(rows[8].name, QStringLiteral("Grp 5"));
        QVERIFY(std::abs(*rows[8].peak.dbm - summed({-55}, 15)) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(PowerTableTest)
#include "PowerTableTest.moc"
