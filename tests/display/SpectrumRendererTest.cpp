#include "display/SpectrumRenderer.h"
#include "display/LevelScale.h"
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
        plot.setBackgroundColor(colors.BackgroundColor);
        scan.setActive(true);
        renderer.resetForScan();
    }

    // What the plot shows, the readings over their background.
    QColor pixel(int x, int y) { return plot.grab().toImage().pixelColor(x, y); }
    const SpectrumEntry &entry(int step) const { return *store.entry(step); }
};

// The same plot with its level scale: a grid line every 5 dB, 20 pixels
// apart, the one at -65 dBm (row 100) black.
struct GriddedPlot : RenderedPlot {
    LevelScale scale{twips, options, geometry, plot, &window};

    GriddedPlot() { scale.buildLevelScale(); }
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
        QCOMPARE(r.pixel(10, 300), r.colors.BackgroundColor);
    }

    void skippedStepLeavesAnEmptyColumn()
    {
        RenderedPlot r;
        r.renderer.plotSkippedStep(40, PassLevels::GroupOff, true);
        const int left = 8 * 84 / 15 + 1;
        // Inside the plot's border.
        for (int y = 1; y < 319; y += 7)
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

    // What the plot shows: every reading over the grid, and the grid where
    // no reading is.
    void readingsLieOverTheGrid_data()
    {
        QTest::addColumn<bool>("lineView");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("levelDbm");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QString>("shows");

        // Steps 32 and 33 give a level trace from pixel 3 to 8 at the row
        // of their level; step 40 is the column of pixels 45-48, step 41
        // 50-53, step 42 56-59.
        QTest::newRow("trace on the -110 grid line")
            << true << 32 << -110 << QPoint(5, 280) << QStringLiteral("last");
        QTest::newRow("trace on the black line")
            << true << 32 << -65 << QPoint(5, 100) << QStringLiteral("last");
        QTest::newRow("black line above a low bar")
            << false << 40 << -100 << QPoint(46, 100) << QStringLiteral("black");
        QTest::newRow("grid line above a low bar")
            << false << 40 << -100 << QPoint(46, 200) << QStringLiteral("grid");
        QTest::newRow("bar across the black line")
            << false << 41 << -50 << QPoint(51, 100) << QStringLiteral("last");
        QTest::newRow("peak tick on a grid row")
            << false << 42 << -110 << QPoint(57, 279) << QStringLiteral("peak");
        QTest::newRow("average tick on a grid row")
            << false << 42 << -110 << QPoint(57, 280) << QStringLiteral("average");
    }
    void readingsLieOverTheGrid()
    {
        QFETCH(bool, lineView);
        QFETCH(int, step);
        QFETCH(int, levelDbm);
        QFETCH(QPoint, pixel);
        QFETCH(QString, shows);
        GriddedPlot r;
        r.options.setLineView(lineView);
        r.options.setShowPeaks(!lineView);
        r.options.setShowAverages(!lineView);
        r.renderer.plotReading(step, levelDbm, 0, 0, false);
        if (lineView)
            r.renderer.plotReading(step + 1, levelDbm, 0, 0, false);

        const std::vector<GridLine> &grid = r.plot.gridLines(PlotCanvas::GridLayer::LevelLines);
        const QColor expected = shows == QLatin1String("last")      ? r.colors.LastColor
                                : shows == QLatin1String("peak")    ? r.colors.PeakColor
                                : shows == QLatin1String("average") ? r.colors.AverageColor
                                : shows == QLatin1String("black")   ? QColor(Qt::black)
                                                                    : grid.front().color;
        QVERIFY(grid.front().color != r.colors.BackgroundColor);
        QCOMPARE(r.pixel(pixel.x(), pixel.y()), expected);
    }

    // On a scaled screen the kept image has the screen's own pixels: every
    // bar as wide as the geometry gives in them, gap for gap, and a trace
    // unbroken from column to column.
    void plotImageIsInDevicePixels_data()
    {
        QTest::addColumn<bool>("lineView");
        QTest::newRow("bars") << false;
        QTest::newRow("lines") << true;
    }
    void plotImageIsInDevicePixels()
    {
        QFETCH(bool, lineView);
        RenderedPlot r;
        const qreal ratio = r.plot.devicePixelRatioF();
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        QCOMPARE(r.plot.readings().devicePixelRatio(), ratio);
        QCOMPARE(r.plot.readings().size(),
                 QSize(qCeil(r.plot.width() * ratio), qCeil(r.plot.height() * ratio)));

        r.options.setLineView(lineView);
        r.options.setShowPeaks(false);
        r.options.setShowAverages(false);
        for (int step = 32; step < 160; ++step)
            r.renderer.plotReading(step, -60, 0, 0, false);
        const QImage shown = r.plot.grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), ratio);

        // -60 dBm: 20 dB below the top, 1200 twips; the border covers the
        // outermost pixels.
        const double tpp = 15 / ratio;
        const int border = qCeil(ratio);
        const int lastInside = qFloor(r.plot.width() * ratio) - border - 1;
        const auto at = [&](int x, int y) { return shown.pixelColor(x, y); };
        if (lineView) {
            const int row = roundHalfEven(1200 / tpp);
            for (int x = std::max(border, roundHalfEven(42 / tpp)); x < roundHalfEven((127 * 84 + 42) / tpp);
                 ++x)
                QCOMPARE(at(x, row), r.colors.LastColor);
            QCOMPARE(at(roundHalfEven(42 / tpp), row - 1), r.colors.BackgroundColor);
            return;
        }
        const int row = roundHalfEven(3000 / tpp);
        for (int column = 0; column < 128; ++column) {
            const int left = roundHalfEven(84 * column / tpp);
            const int right = roundHalfEven(left + 84 / tpp - 2);
            const int next = roundHalfEven(84 * (column + 1) / tpp);
            for (int x = std::max(left, border); x < std::min(next, lastInside + 1); ++x)
                QCOMPARE(at(x, row), x < right ? r.colors.LastColor : r.colors.BackgroundColor);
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
