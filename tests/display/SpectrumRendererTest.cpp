#include "display/SpectrumRenderer.h"
#include "display/PlotCanvas.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "platform/Twips.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The renderer on a plot of the default span at 15 twips per pixel:
// 128 columns of 84 twips, 4800 twips (320 pixels) high, -40 to -120 dBm.
struct RenderedPlot {
    TwipsLayout twips{15, 15};
    Options options;
    ScanStatus scan;
    SpectrumStore store;
    PassLevels pass;
    PlotGeometry geometry;
    PlotColors colors;
    QWidget window;
    PlotCanvas plot{twips, &window};
    QPushButton resetPeaks{&window};
    QPushButton resetAverages{&window};
    SpectrumRenderer renderer{
        twips, options, scan, store, pass, geometry, colors, plot, {&resetPeaks, &resetAverages}};

    RenderedPlot()
    {
        twips.place(&plot, {0, 0, 128 * 84, 4800});
        geometry.StepWidth = 84;
        geometry.BarGap = 2;
        geometry.TwipsPerDb = 60.0F;
        geometry.PixelsPerDb = 4.0F;
        colors.BackgroundColor = Qt::lightGray;
        colors.LastColor = Qt::darkGreen;
        colors.PeakColor = Qt::red;
        colors.AverageColor = Qt::blue;
        colors.makeBrushes();
        plot.setBackgroundColor(Qt::white);
        scan.setActive(true);
        renderer.resetForScan();
    }

    QColor pixel(int x, int y) { return plot.readings().pixelColor(x, y); }
    const SpectrumEntry &entry(int step) const { return *store.entry(step); }
};

}  // namespace

class SpectrumRendererTest : public QObject {
    Q_OBJECT
private slots:
    void liveReadingLessTheAttenuationIsStoredAndRecorded()
    {
        RenderedPlot r;
        r.options.setAttenuation(10);
        r.renderer.plotReading(40, -85, 0, 0, false);
        QCOMPARE(r.entry(40).Last, int16_t{75});
        QCOMPARE(r.entry(40).Sum, 75);
        QCOMPARE(r.entry(40).Count, 1);
        QCOMPARE(r.pass.last[40], uint8_t{75});
        QCOMPARE(r.pass.peak[40], uint8_t{75});
        QCOMPARE(r.pass.average[40], uint8_t{75});
        r.renderer.plotReading(40, -86, 0, 0, false);
        // Recorded average rounded down: (75 + 76) / 2.
        QCOMPARE(r.pass.average[40], uint8_t{75});
        QCOMPARE(r.entry(40).Peak, int16_t{75});
    }

    void peaksStartAtTheLowerLimit_data()
    {
        QTest::addColumn<bool>("freshStore");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("peak");
        QTest::newRow("weaker than the reset peak") << false << -125 << 120;
        QTest::newRow("stronger than it") << false << -85 << 85;
        QTest::newRow("fresh store takes any first reading") << true << -125 << 125;
    }
    void peaksStartAtTheLowerLimit()
    {
        QFETCH(bool, freshStore);
        QFETCH(int, level);
        QFETCH(int, peak);
        RenderedPlot r;
        if (freshStore)
            r.store.clear();
        r.renderer.plotReading(50, level, 0, 0, false);
        QCOMPARE(r.entry(50).Peak, int16_t(peak));
    }

    // No usable reading: stored nowhere, drawn nowhere, and the step's
    // three pass bytes say it was not measured.
    void levelsThatAreNoLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("attenuation");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-200") << -200 << 0;
        QTest::newRow("below nothing after the attenuation") << -5 << 10;
    }
    void levelsThatAreNoLevel()
    {
        QFETCH(int, level);
        QFETCH(int, attenuation);
        RenderedPlot r;
        r.options.setAttenuation(attenuation);
        const SpectrumEntry before = r.entry(40);
        const QImage image = r.plot.readings().copy();
        r.renderer.plotReading(40, level, 0, 0, false);
        QCOMPARE(r.entry(40), before);
        QCOMPARE(r.plot.readings(), image);
        QCOMPARE(r.pass.last[40], PassLevels::NoReading);
        QCOMPARE(r.pass.peak[40], PassLevels::NoReading);
        QCOMPARE(r.pass.average[40], PassLevels::NoReading);
    }

    void pausedOrLookingBackUpdatesTheStoreButNotThePlot_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused") << true;
        QTest::newRow("an older pass shown") << false;
    }
    void pausedOrLookingBackUpdatesTheStoreButNotThePlot()
    {
        QFETCH(bool, paused);
        RenderedPlot r;
        QSignalSpy elapsed(&r.renderer, &SpectrumRenderer::elapsedDue);
        if (paused)
            r.options.setPaused(true);
        else
            r.scan.setReplayPosition(1, 3);
        const QImage image = r.plot.readings().copy();
        r.renderer.plotReading(40, -85, 0, 0, false);
        r.renderer.plotSkippedStep(41, PassLevels::GroupOff, true);
        QCOMPARE(r.entry(40).Last, int16_t{85});
        QCOMPARE(r.pass.last[41], PassLevels::GroupOff);
        QCOMPARE(r.plot.readings(), image);
        QCOMPARE(elapsed.size(), 0);
    }

    void firstColumnShowsTheStepOfTheLowerLimit_data()
    {
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("step");
        QTest::newRow("902.2 first") << 0 << 32;
        QTest::newRow("899.0 first") << 16 << 16;
        QTest::newRow("895.8 first") << 32 << 0;
    }
    void firstColumnShowsTheStepOfTheLowerLimit()
    {
        QFETCH(int, lowBandSteps);
        QFETCH(int, step);
        RenderedPlot r;
        r.geometry.LowBandSteps = static_cast<int16_t>(lowBandSteps);
        r.renderer.plotReading(step, -60, 0, 0, false);
        QCOMPARE(r.pixel(2, 300), r.colors.LastColor);
        QCOMPARE(r.pixel(10, 300), QColor(Qt::white));
    }

    void skippedStepLeavesAnEmptyColumn()
    {
        RenderedPlot r;
        r.renderer.plotSkippedStep(40, PassLevels::GroupOff, true);
        const int left = 8 * 84 / 15 + 1;
        for (int y = 0; y < 319; y += 7)
            QCOMPARE(r.pixel(left, y), r.colors.BackgroundColor);
        QCOMPARE(r.pass.last[40], PassLevels::GroupOff);
        // Outside the limits nothing is drawn.
        r.renderer.plotSkippedStep(10, PassLevels::OutsideLimits, false);
        QCOMPARE(r.pass.last[10], PassLevels::OutsideLimits);
    }

    // The main window stores a live reading at once and paints its column
    // after the next request is out; the steps skipped on the way there
    // must still show as if each were painted in its turn.
    void skippedStepsAfterAHeldColumnPaintInBandOrder_data()
    {
        QTest::addColumn<bool>("lineView");
        QTest::addColumn<int>("firstSkipped");
        QTest::newRow("bars, group off mid-band") << false << 40;
        QTest::newRow("lines, group off mid-band") << true << 40;
        QTest::newRow("bars, group off at the pass end") << false << 152;
        QTest::newRow("lines, group off at the pass end") << true << 152;
    }

    void skippedStepsAfterAHeldColumnPaintInBandOrder()
    {
        QFETCH(bool, lineView);
        QFETCH(int, firstSkipped);
        constexpr int Skipped = 8;
        const auto levelAt = [](int step) { return -60 - (step * 7) % 40; };
        RenderedPlot painted;
        RenderedPlot held;
        for (RenderedPlot *r : {&painted, &held})
            r->options.setLineView(lineView);
        const auto readAt = [&](int step) {
            painted.renderer.plotReading(step, levelAt(step), 0, 0, false);
            held.renderer.recordLiveReading(step, levelAt(step));
        };
        for (int step = firstSkipped - 6; step < firstSkipped; ++step) {
            held.renderer.drawPendingColumn();
            readAt(step);
        }
        for (int step = firstSkipped; step < firstSkipped + Skipped; ++step)
            for (RenderedPlot *r : {&painted, &held})
                r->renderer.plotSkippedStep(step, PassLevels::GroupOff, true);
        held.renderer.drawPendingColumn();
        if (firstSkipped + Skipped < Band::StepCount) {
            readAt(firstSkipped + Skipped);
            held.renderer.drawPendingColumn();
        }
        QCOMPARE(held.plot.readings(), painted.plot.readings());
    }

    void averageTickComesOnlyFromReadings()
    {
        RenderedPlot r;
        // A draw-only column of the newest pass whose step has no reading
        // since the reset: no average tick where none exists.
        r.renderer.plotReading(40, 85, 71, 80, true);
        const int x = 8 * 84 / 15 + 1;
        for (int y = 0; y < 319; ++y)
            QVERIFY(r.pixel(x, y) != r.colors.AverageColor);
        r.renderer.plotReading(40, -80, 0, 0, false);
        QCOMPARE(r.pixel(x, 160), r.colors.AverageColor);
    }

    void lineViewStartsItsTraceAtTheFirstColumn()
    {
        RenderedPlot r;
        r.options.setLineView(true);
        r.options.setShowPeaks(false);
        r.options.setShowAverages(false);
        r.renderer.plotReading(32, -70, 0, 0, false);
        QCOMPARE(r.pixel(3, 120), r.colors.LastColor);
        r.renderer.plotReading(33, -80, 0, 0, false);
        QCOMPARE(r.pixel(8, 159), r.colors.LastColor);
        // The segment runs unbroken from the first point to the second.
        for (int y = 121; y < 160; ++y) {
            int traced = 0;
            for (int x = 3; x <= 8; ++x)
                traced += r.pixel(x, y) == r.colors.LastColor ? 1 : 0;
            QCOMPARE(traced, 1);
        }
    }

    void elapsedTimeIsDueOnEveryTenthStepOnly()
    {
        RenderedPlot r;
        QSignalSpy elapsed(&r.renderer, &SpectrumRenderer::elapsedDue);
        r.geometry.LowBandSteps = 32;
        for (int step = 0; step <= 60; ++step)
            r.renderer.plotReading(step, -90, 0, 0, false);
        QCOMPARE(elapsed.size(), 6);
        r.scan.setActive(false);
        r.renderer.plotReading(70, -90, 0, 0, false);
        QCOMPARE(elapsed.size(), 6);
    }

    void resetsWaitForThePassBoundary()
    {
        RenderedPlot r;
        r.renderer.plotReading(40, -60, 0, 0, false);
        r.resetPeaks.click();
        r.resetAverages.click();
        QVERIFY(!r.resetPeaks.isEnabled());
        QVERIFY(!r.resetAverages.isEnabled());
        QCOMPARE(r.entry(40).Peak, int16_t{60});
        r.renderer.passCompleted();
        QCOMPARE(r.entry(40).Peak, int16_t{120});
        QCOMPARE(r.entry(40).Count, 0);
        QVERIFY(r.resetPeaks.isEnabled());
        QVERIFY(r.resetAverages.isEnabled());
        r.options.setShowPeaks(false);
        QVERIFY(!r.resetPeaks.isEnabled());
    }
};

QTEST_MAIN(SpectrumRendererTest)
#include "SpectrumRendererTest.moc"
