/*
 * Checks the arithmetic of the shown frequency range: clamping it to the band, zooming, panning,
 * picking it by a drag or by typed text, and mapping between pixels and steps. The tests pass a
 * FrequencyView and a plot width to the Zoom functions, which return a new view instead of
 * changing the one given. A default FrequencyView is the full band, 895.8-934.0 MHz, and steps 0
 * to 191 lie 0.2 MHz apart in it. Gestures that overshoot are brought back to a valid view, while
 * typed ranges that do not fit are refused with a message.
 */
#include "analyzer/FrequencyView.h"

#include <QTest>

// Lets addColumn and QFETCH carry a FrequencyView in a test table. The macro has to stand at
// global scope, so it cannot move into the unnamed namespace.
Q_DECLARE_METATYPE(FrequencyView)

namespace {

// A plot 1000 pixels wide keeps the numbers easy: in a 10 MHz view, 100 pixels are 1 MHz.
constexpr double Width = 1000;

}  // namespace

class FrequencyViewTest : public QObject {
    Q_OBJECT

private slots:
    void anyTwoFrequenciesMakeAViewInsideTheBand_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("shownStart");
        QTest::addColumn<double>("shownStop");
        QTest::newRow("inside, kept") << 902.2 << 927.6 << 902.2 << 927.6;
        QTest::newRow("reversed") << 927.6 << 902.2 << 902.2 << 927.6;
        // The middle is 915.1, and half the 1.0 MHz minimum on either side gives 914.6-915.6.
        QTest::newRow("narrower than the minimum, about its middle") << 915.0 << 915.2 << 914.6 << 915.6;
        // The view is moved, not cut: 890-900 keeps its 10 MHz and becomes 895.8-905.8.
        QTest::newRow("below the band, span kept") << 890.0 << 900.0 << 895.8 << 905.8;
        QTest::newRow("above the band, span kept") << 930.0 << 940.0 << 924.0 << 934.0;
        QTest::newRow("wider than the band") << 800.0 << 1000.0 << 895.8 << 934.0;
        // Both rules apply here: a single point is widened to 1.0 MHz, then the part past 934.0 is
        // moved back, which leaves 933.0-934.0.
        QTest::newRow("one point at the edge") << 934.0 << 934.0 << 933.0 << 934.0;
        // NaN compares false with everything, so plain minimum and maximum tests would not
        // reliably catch it; the expected answer is the full band.
        QTest::newRow("not a number") << qQNaN() << 915.0 << 895.8 << 934.0;
    }

    void anyTwoFrequenciesMakeAViewInsideTheBand()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, shownStart);
        QFETCH(double, shownStop);
        const FrequencyView view = FrequencyView::clamped(start, stop);
        QCOMPARE(view.startMHz, shownStart);
        QCOMPARE(view.stopMHz, shownStop);
    }

    // An angle of 120 is one wheel notch and positive zooms in. The zooming-out row starts from a
    // narrow view away from the band's edges, since a view that has to be moved back inside cannot
    // keep the frequency under the pointer.
    void wheelZoomKeepsTheFrequencyUnderThePointer_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("angle");
        QTest::newRow("in, full band, left third") << FrequencyView{} << 333.0 << 120;
        QTest::newRow("in three notches") << FrequencyView{} << 700.0 << 360;
        QTest::newRow("out from a narrow view") << FrequencyView{910.0, 912.0} << 250.0 << -120;
        QTest::newRow("in at the middle") << FrequencyView{902.2, 927.6} << 500.0 << 120;
        QTest::newRow("half a notch of a touch pad") << FrequencyView{902.2, 927.6} << 100.0 << 60;
    }

    void wheelZoomKeepsTheFrequencyUnderThePointer()
    {
        QFETCH(FrequencyView, view);
        QFETCH(double, x);
        QFETCH(int, angle);
        // Taken before the zoom and compared with the same pixel afterwards. For 910-912 MHz and x
        // = 250 it is 910.5 MHz.
        const double under = Zoom::mhzAtPixel(view, Width, x);
        const FrequencyView zoomed = Zoom::wheelZoomed(view, Width, x, angle);
        QCOMPARE(Zoom::mhzAtPixel(zoomed, Width, x), under);
        if (angle > 0)
            QVERIFY(zoomed.spanMHz() < view.spanMHz());
        else
            QVERIFY(zoomed.spanMHz() > view.spanMHz());
    }

    void zoomStopsAtTheMinimumSpanAndTheBand()
    {
        FrequencyView view;
        // Fifty notches are more than enough to reach the limit, so the remaining turns check that
        // zooming at the limit changes nothing further.
        for (int i = 0; i < 50; ++i)
            view = Zoom::wheelZoomed(view, Width, 400, 120);
        QCOMPARE(view.spanMHz(), FrequencyView::MinSpanMHz);
        for (int i = 0; i < 50; ++i)
            view = Zoom::wheelZoomed(view, Width, 900, -120);
        QVERIFY(view.isFullBand());
        // Zooming out beside the band's edge moves the view back inside.
        const FrequencyView edge = Zoom::wheelZoomed({895.8, 900.0}, Width, 900, -600);
        QCOMPARE(edge.startMHz, 895.8);
        QVERIFY(edge.stopMHz <= FrequencyView::BandStopMHz);
    }

    // A positive dx drags the content to the right and uncovers lower frequencies: 100 pixels of a
    // 10 MHz view are 1 MHz, so 910.0 becomes 909.0.
    void panFollowsThePointerUntilTheEdge_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("start");
        QTest::newRow("content right: lower frequencies") << FrequencyView{910.0, 920.0} << 100.0 << 909.0;
        QTest::newRow("content left") << FrequencyView{910.0, 920.0} << -250.0 << 912.5;
        QTest::newRow("stops at the band's start") << FrequencyView{897.0, 907.0} << 500.0 << 895.8;
        // The drag asks for 928.0-938.0; the 10 MHz span is kept, so the furthest start is 924.0.
        QTest::newRow("stops at the band's stop") << FrequencyView{920.0, 930.0} << -800.0 << 924.0;
        QTest::newRow("full band does not move") << FrequencyView{} << 300.0 << 895.8;
    }

    void panFollowsThePointerUntilTheEdge()
    {
        QFETCH(FrequencyView, view);
        QFETCH(double, dx);
        QFETCH(double, start);
        const FrequencyView moved = Zoom::panned(view, Width, dx);
        QCOMPARE(moved.startMHz, start);
        // Checked in the rows that hit an edge as well: the view must stop there, not shrink
        // against it.
        QCOMPARE(moved.spanMHz(), view.spanMHz());
    }

    void aDragAlongTheAxisPicksARange()
    {
        // The full band is 38.2 MHz, so 382 pixels make 0.1 MHz each: pixel 63 is 895.8 + 6.3 =
        // 902.1 and pixel 191 is 895.8 + 19.1 = 914.9.
        const FrequencyView picked = Zoom::pickedRange({}, 382, 63, 191);
        QCOMPARE(picked.startMHz, 902.1);
        QCOMPARE(picked.stopMHz, 914.9);
        const FrequencyView backwards = Zoom::pickedRange({}, 382, 191, 63);
        QCOMPARE(backwards, picked);
        // One pixel would be a span of 0.1 MHz, so the result is widened to the minimum.
        const FrequencyView tiny = Zoom::pickedRange({}, 382, 100, 101);
        QCOMPARE(tiny.spanMHz(), FrequencyView::MinSpanMHz);
    }

    void pixelsAndStepsMapBothWays_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("step");
        QTest::newRow("left edge, full band") << FrequencyView{} << 0.0 << 0;
        QTest::newRow("right edge, full band") << FrequencyView{} << Width << 191;
        QTest::newRow("915.0 in the default span") << FrequencyView{902.2, 927.6} << 503.9 << 96;
        // In a 2 MHz view a step is 100 pixels wide. Pixel 549 is 915.098 MHz and pixel 551 is
        // 915.102, on either side of the midpoint 915.1 between steps 96 and 97.
        QTest::newRow("nearest step, below the middle") << FrequencyView{914.0, 916.0} << 549.0 << 96;
        QTest::newRow("nearest step, above the middle") << FrequencyView{914.0, 916.0} << 551.0 << 97;
        // Pixels left of the plot are extrapolated, not held to its edge: -500 is 5 MHz below 910,
        // and 905.0 MHz is step 46. Only the band's ends hold the step, as the next row shows.
        QTest::newRow("left of the plot") << FrequencyView{910.0, 920.0} << -500.0 << 46;
        QTest::newRow("far right of the plot") << FrequencyView{} << 5000.0 << 191;
    }

    void pixelsAndStepsMapBothWays()
    {
        QFETCH(FrequencyView, view);
        QFETCH(double, x);
        QFETCH(int, step);
        QCOMPARE(Zoom::stepAtPixel(view, Width, x), step);
        const double back = Zoom::pixelOfStep(view, Width, step);
        // The way back gives the step's own pixel, which may differ from x by up to half a step.
        // The 1e-9 absorbs rounding; pixels outside the plot are left out because their step may
        // have been held to the band.
        if (x >= 0 && x <= Width)
            QVERIFY(std::abs(back - x) <= Width * Band::StepTenths / 10.0 / view.spanMHz() / 2 + 1e-9);
    }

    void shownSteps_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("full band") << FrequencyView{} << 0 << 191;
        QTest::newRow("default span") << FrequencyView{902.2, 927.6} << 32 << 159;
        // Only steps inside the view count: the first at or above 914.9 is 915.0 (96) and the last
        // at or below 916.05 is 916.0 (101).
        QTest::newRow("between steps") << FrequencyView{914.9, 916.05} << 96 << 101;
    }

    void shownSteps()
    {
        QFETCH(FrequencyView, view);
        QFETCH(int, first);
        QFETCH(int, last);
        QCOMPARE(Zoom::firstShownStep(view), first);
        QCOMPARE(Zoom::lastShownStep(view), last);
        QVERIFY(Zoom::stepShown(view, first));
        // The neighbours just outside must not be shown. At the band's ends there is no neighbour,
        // so steps -1 and 192 are exempt.
        QVERIFY(!Zoom::stepShown(view, first - 1) || first == 0);
        QVERIFY(!Zoom::stepShown(view, last + 1) || last == 191);
    }

    // Texts are rounded to three decimals, and trailing zeros are dropped down to one decimal:
    // 905.05 stays, while 914.9996 becomes "915.0".
    void entryTextsReadBackToTheKHz_data()
    {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<QString>("text");
        QTest::newRow("a step") << 915.0 << "915.0";
        QTest::newRow("half a step") << 905.05 << "905.05";
        QTest::newRow("a wheel's zoom") << 903.12549 << "903.125";
        QTest::newRow("a pan's span") << 20.000000000003 << "20.0";
        QTest::newRow("below a kHz rounds") << 914.9996 << "915.0";
    }

    void entryTextsReadBackToTheKHz()
    {
        QFETCH(double, mhz);
        QFETCH(QString, text);
        QCOMPARE(Zoom::entryText(mhz), text);
    }

    void typedRanges_data()
    {
        QTest::addColumn<bool>("centreSpan");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Zero can mark a refusal because it lies outside the band and so is never a valid start.
        QTest::addColumn<double>("start");  // 0: refused
        QTest::addColumn<double>("stop");
        QTest::addColumn<QString>("error");
        QTest::newRow("start and stop") << false << "902.2"
                                        << " 927.6 " << 902.2 << 927.6 << "";
        QTest::newRow("the whole band") << false << "895.8"
                                        << "934" << 895.8 << 934.0 << "";
        QTest::newRow("start above stop") << false << "920"
                                          << "910" << 0.0 << 0.0 << "below the stop";
        QTest::newRow("outside the band") << false << "890"
                                          << "910" << 0.0 << 0.0 << "within 895.8-934.0";
        QTest::newRow("too narrow") << false << "915.0"
                                    << "915.4" << 0.0 << 0.0 << "at least 1.0 MHz";
        QTest::newRow("not a number") << false << "abc"
                                      << "915" << 0.0 << 0.0 << "frequencies in MHz";
        QTest::newRow("empty") << false << ""
                               << "" << 0.0 << 0.0 << "frequencies in MHz";
        QTest::newRow("infinite") << false << "inf"
                                  << "915" << 0.0 << 0.0 << "frequencies in MHz";
        QTest::newRow("centre and span") << true << "915"
                                         << "10" << 910.0 << 920.0 << "";
        // 900 with a span of 10 asks for 895.0-905.0. Unlike a gesture, which would be moved
        // inside the band, typed text is refused.
        QTest::newRow("span past the band") << true << "900"
                                            << "10" << 0.0 << 0.0 << "within 895.8-934.0";
        QTest::newRow("negative span") << true << "915"
                                       << "-2" << 0.0 << 0.0 << "above 0 MHz";
        QTest::newRow("span below the minimum") << true << "915"
                                                << "0.4" << 0.0 << 0.0 << "at least 1.0 MHz";
    }

    void typedRanges()
    {
        QFETCH(bool, centreSpan);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(QString, error);
        const Zoom::TypedRange typed =
            centreSpan ? Zoom::parseCentreSpan(first, second) : Zoom::parseStartStop(first, second);
        if (start == 0) {
            QVERIFY(!typed.view);
            // The error column is a fragment, so the message may be reworded around it.
            QVERIFY2(typed.error.contains(error), qPrintable(typed.error));
        } else {
            QVERIFY2(typed.view, qPrintable(typed.error));
            QCOMPARE(typed.view->startMHz, start);
            QCOMPARE(typed.view->stopMHz, stop);
        }
    }
};

QTEST_APPLESS_MAIN(FrequencyViewTest)
#include "FrequencyViewTest.moc"
