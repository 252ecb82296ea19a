/*
 * Checks the markers of the analyzer's plot: which step they stand on, how they follow the
 * strongest level, and what they read there. traces() builds flat traces with a few carriers, and
 * tracking() sets up two markers that the tests then track, place or move. Tracking moves a marker
 * only among shown steps that have a reading, while placing or moving one by hand ends its
 * tracking. Levels are magnitudes in dBm, so the smaller number is the stronger signal, except
 * that 0 is no reading.
 */
#include "analyzer/Markers.h"

#include <QTest>

// Needed for the FrequencyView column of the tracking table.
Q_DECLARE_METATYPE(FrequencyView)

namespace {

// Last and peak traces of the default span with carriers where asked; average and min flat.
AnalyzerTraces traces(QList<std::pair<int, int>> last, QList<std::pair<int, int>> peak)
{
    // Steps outside 32-159 keep the outside marker and have no reading. Within the span the three
    // traces start at -100 dBm, which a carrier must beat to be the strongest.
    AnalyzerTraces t;
    for (StepLevels *levels : {&t.last, &t.peak, &t.min}) {
        levels->fill(OutsideLimitsMarker);
        for (int step = 32; step < 160; ++step)
            (*levels)[size_t(step)] = 100;
    }
    // The average is kept in tenths of a dB, 1000 here. It is derived from min, which receives no
    // carriers.
    t.average = tenthsOfLevels(t.min);
    for (const auto &[step, level] : last)
        t.last[size_t(step)] = uint8_t(level);
    for (const auto &[step, level] : peak)
        t.peak[size_t(step)] = uint8_t(level);
    return t;
}

Markers tracking(MarkerTracking first, MarkerTracking second = MarkerTracking::Off)
{
    // The markers start on different steps, 40 and 41, so a marker that should stay put cannot be
    // confused with one that took the other's step.
    Markers markers;
    markers.marker[0] = {true, 40, first, false};
    markers.marker[1] = {true, 41, second, false};
    return markers;
}

}  // namespace

class MarkersTest : public QObject {
    Q_OBJECT

private slots:
    void trackingMarkersFollowTheStrongestShownStep_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<int>("onLast");
        QTest::addColumn<int>("onPeak");
        // Last: 906.4 MHz (step 53) at -62, 921.6 (step 129) at -58. Peak: 915.0 (96) at -50.
        QTest::newRow("full band") << FrequencyView{} << 129 << 96;
        QTest::newRow("zoomed on the low carrier") << FrequencyView{900.0, 910.0} << 53 << 53;
        // 895.8-900.0 MHz are steps 0-21, all outside the limits, so there is nothing to follow.
        QTest::newRow("no reading shown: stays put") << FrequencyView{895.8, 900.0} << 40 << 41;
    }

    void trackingMarkersFollowTheStrongestShownStep()
    {
        QFETCH(FrequencyView, view);
        QFETCH(int, onLast);
        QFETCH(int, onPeak);
        AnalyzerTraces t = traces({{53, 62}, {129, 58}}, {{53, 61}, {96, 50}, {129, 57}});
        Markers markers = tracking(MarkerTracking::StrongestLast, MarkerTracking::StrongestPeak);
        trackMarkers(markers, t, view);
        QCOMPARE(markers.marker[0].step, onLast);
        QCOMPARE(markers.marker[1].step, onPeak);
    }

    void markersPutByHandStayPut()
    {
        Markers markers = tracking(MarkerTracking::Off);
        // trackMarkers returns false when no marker moved, although the trace has a carrier at
        // step 96 that a tracking marker would go to.
        QVERIFY(!trackMarkers(markers, traces({{96, 50}}, {}), {}));
        QCOMPARE(markers.marker[0].step, 40);
        Markers off;  // markers that are off do not track either
        off.marker[2].tracking = MarkerTracking::StrongestLast;
        QVERIFY(!trackMarkers(off, traces({{96, 50}}, {}), {}));
    }

    void placingOrMovingStopsTracking()
    {
        Markers markers = tracking(MarkerTracking::StrongestLast);
        placeMarker(markers, 0, 120);
        QCOMPARE(markers.marker[0], (Marker{true, 120, MarkerTracking::Off, false}));
        // Moving a marker that is off switches it on and counts from its default step.
        moveMarker(markers, 2, -1);
        QVERIFY(markers.marker[2].on);
        QCOMPARE(markers.marker[2].step, Marker::DefaultStep - 1);
        // 120 + 500 is held to the last step, 191, and the move back to the first, 0.
        moveMarker(markers, 0, 500);
        QCOMPARE(markers.marker[0].step, 191);
        moveMarker(markers, 0, -500);
        QCOMPARE(markers.marker[0].step, 0);
        // Marker indexes run from 0 to 3; others are ignored, and marker 0 must come through
        // unchanged.
        placeMarker(markers, 4, 10);  // no fifth marker
        placeMarker(markers, -1, 10);
        QCOMPARE(markers.marker[0].step, 0);
    }

    void readingsAtAMarker()
    {
        AnalyzerTraces t = traces({{96, 62}}, {{96, 50}});
        // 803 tenths read as -80.3 dBm, and the 0 in min as no reading.
        t.average[96] = 803;
        t.min[96] = 0;
        const MarkerReading reading = readingAt(t, 96);
        QCOMPARE(reading.last, std::optional<int>(-62));
        QCOMPARE(reading.peak, std::optional<int>(-50));
        QCOMPARE(reading.average, std::optional<double>(-80.3));
        QVERIFY(!reading.min);
        const MarkerReading outside = readingAt(t, 10);
        QVERIFY(!outside.last && !outside.peak && !outside.average && !outside.min);
        // A step past the end of the arrays gives empty readings too.
        QVERIFY(!readingAt(t, 999).last);
    }

    void deltaMarkersReadTheirDistanceToMarkerOne()
    {
        const AnalyzerTraces t = traces({{53, 62}, {129, 58}}, {{96, 50}});
        Markers markers;
        markers.marker[0] = {true, 53, MarkerTracking::Off, false};
        markers.marker[1] = {true, 129, MarkerTracking::Off, true};
        markers.marker[2] = {true, 96, MarkerTracking::StrongestPeak, true};
        markers.marker[3] = {true, 96, MarkerTracking::Off, false};
        const auto second = deltaToFirst(markers, 1, t);
        QVERIFY(second);
        // 129 - 53 = 76 steps of 0.2 MHz are 15.2 MHz, and -58 against -62 dBm is 4 dB.
        QCOMPARE(second->mhz, 15.2);
        QCOMPARE(second->db, std::optional<int>(4));
        const auto third = deltaToFirst(markers, 2, t);  // on the peak trace
        // The markers are read on different traces: this one on the peak, -50 dBm, and marker 1 on
        // the last trace, -62 dBm, which gives 12. On the peak trace alone it would be 50, as step
        // 53 has no carrier there.
        QCOMPARE(third->db, std::optional<int>(12));
        QVERIFY(!deltaToFirst(markers, 3, t));  // not a delta marker
        QVERIFY(!deltaToFirst(markers, 0, t));
        markers.marker[0].step = 10;  // no reading at marker 1: the distance in MHz alone
        QVERIFY(!deltaToFirst(markers, 1, t)->db);
        markers.marker[0].on = false;
        // Without marker 1 there is nothing to measure from, so even the distance goes.
        QVERIFY(!deltaToFirst(markers, 1, t));
    }

    void offScreenOutsideTheShownRange()
    {
        const Marker marker{true, 96, MarkerTracking::Off, false};
        QVERIFY(!offScreen(marker, {}));
        QVERIFY(!offScreen(marker, {914.0, 916.0}));
        QVERIFY(offScreen(marker, {900.0, 910.0}));
        // Step 96 is 915.0 MHz, just 0.1 MHz below this view.
        QVERIFY(offScreen(marker, {915.1, 920.0}));
    }

    void strongestStepAmongEquals()
    {
        StepLevels levels;
        levels.fill(GroupOffMarker);
        QCOMPARE(strongestStep(levels, 0, 191), -1);
        levels[50] = levels[60] = 70;
        // Taken as a level, 0 would be the strongest of all; it has to be passed over.
        levels[55] = 0;
        // Of equal levels the lowest step wins, which keeps a tracking marker from depending on
        // anything but the trace.
        QCOMPARE(strongestStep(levels, 0, 191), 50);
        QCOMPARE(strongestStep(levels, 51, 191), 60);
        // Bounds beyond the band are held to it, so no step outside the array is read.
        QCOMPARE(strongestStep(levels, -10, 500), 50);
    }
};

QTEST_APPLESS_MAIN(MarkersTest)
#include "MarkersTest.moc"
