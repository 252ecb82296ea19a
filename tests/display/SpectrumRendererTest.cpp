#include "display/SpectrumRenderer.h"
#include "display/LevelScale.h"
#include "display/PlotCanvas.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "platform/Twips.h"

#include "WaitUntil.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The renderer on a plot of the default span at 15 twips per pixel:
// 128 columns of 84 twips, 4800 twips (320 pixels) high, -40 to -120 dBm.
// Readings reach it as in the window: kept by the accumulator first.
struct RenderedPlot {
    TwipsLayout twips{15, 15};
    Options options;
    ScanStatus scan;
    PassAccumulator readings;
    PlotGeometry geometry;
    PlotColors colors;
    QWidget window;
    PlotCanvas plot{twips, &window};
    SpectrumRenderer renderer{twips, options, scan, readings, geometry, colors, plot};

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
        plot.setBackgroundColor(colors.BackgroundColor);
        scan.setActive(true);
        readings.resetForScan(options.lowerLevelLimit());
    }

    // A live reading, kept, its column held until the next request is out.
    void hold(int step, int levelDbm)
    {
        if (const std::optional<int> magnitude = readings.takeReading(step, levelDbm, options.attenuation()))
            renderer.liveReadingTaken(step, *magnitude);
    }
    // The same, painted at once.
    void live(int step, int levelDbm)
    {
        hold(step, levelDbm);
        renderer.drawPendingColumn();
    }
    void skip(int step, uint8_t code, bool insideLimits)
    {
        readings.markNotMeasured(step, code);
        renderer.plotSkippedStep(step, insideLimits);
    }

    // What the plot shows, the readings over their background.
    QColor pixel(int x, int y) { return plot.grab().toImage().pixelColor(x, y); }
    const SpectrumEntry &entry(int step) const { return *readings.store().entry(step); }
    const PassLevels &pass() const { return readings.pass(); }
};

// The same plot with its level scale: a grid line every 5 dB, 20 pixels
// apart, the one at -65 dBm (row 100) black.
struct GriddedPlot : RenderedPlot {
    LevelScale scale{twips, options, geometry, plot, &window};

    GriddedPlot() { scale.buildLevelScale(); }
};

// Counts the paints a widget gets and what they covered.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
    int count = 0;
    QRegion region;
};

}  // namespace

class SpectrumRendererTest : public QObject {
    Q_OBJECT
private slots:
    // Readings come faster than frames: the columns a whole run of them
    // touched are shown in one paint, not one each.
    void manyColumnsAreShownInOnePaint()
    {
        RenderedPlot r;
        r.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        // Whatever the showing asked for is painted before counting starts.
        r.plot.repaint();
        PaintCounter paints(&r.plot);
        for (int step = 32; step < 96; ++step)
            r.live(step, -70);
        QVERIFY(waitUntil([&] { return paints.count > 0; }));
        // Another frame would have come by now.
        QTest::qWait(50);
        QCOMPARE(paints.count, 1);
        QVERIFY(paints.region.boundingRect().contains(QRect(5, 100, 330, 200)));
    }

    // A box over the plot that paints all of itself is left out of the
    // frame: the readings under it cannot be seen.
    void anOpaqueBoxOverThePlotIsNotPaintedAgain()
    {
        RenderedPlot r;
        auto *box = new QLineEdit(QStringLiteral("-85 dBm"), &r.plot);
        box->setAutoFillBackground(true);
        box->setGeometry(100, 150, 80, 24);
        r.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        r.plot.repaint();
        PaintCounter boxPaints(box);
        PaintCounter plotPaints(&r.plot);
        for (int step = 32; step < 96; ++step)
            r.live(step, -70);
        QVERIFY(waitUntil([&] { return plotPaints.count > 0; }));
        QCOMPARE(boxPaints.count, 0);
        QVERIFY(!plotPaints.region.intersects(box->geometry()));
        QVERIFY(plotPaints.region.contains(QRect(5, 100, 90, 200)));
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
        if (paused)
            r.options.setPaused(true);
        else
            r.scan.setReplayPosition(1, 3);
        const QImage image = r.plot.readings().copy();
        r.live(40, -85);
        r.skip(41, PassLevels::GroupOff, true);
        QCOMPARE(r.entry(40).Last, int16_t{85});
        QCOMPARE(r.pass().last[41], PassLevels::GroupOff);
        QCOMPARE(r.plot.readings(), image);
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
        r.live(step, -60);
        QCOMPARE(r.pixel(2, 300), r.colors.LastColor);
        QCOMPARE(r.pixel(10, 300), r.colors.BackgroundColor);
    }

    void skippedStepLeavesAnEmptyColumn()
    {
        RenderedPlot r;
        r.skip(40, PassLevels::GroupOff, true);
        const int left = 8 * 84 / 15 + 1;
        // Inside the plot's border.
        for (int y = 1; y < 319; y += 7)
            QCOMPARE(r.pixel(left, y), r.colors.BackgroundColor);
        QCOMPARE(r.pass().last[40], PassLevels::GroupOff);
        // Outside the limits nothing is drawn.
        r.skip(10, PassLevels::OutsideLimits, false);
        QCOMPARE(r.pass().last[10], PassLevels::OutsideLimits);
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
            painted.live(step, levelAt(step));
            held.hold(step, levelAt(step));
        };
        for (int step = firstSkipped - 6; step < firstSkipped; ++step) {
            held.renderer.drawPendingColumn();
            readAt(step);
        }
        for (int step = firstSkipped; step < firstSkipped + Skipped; ++step)
            for (RenderedPlot *r : {&painted, &held})
                r->skip(step, PassLevels::GroupOff, true);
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
        r.renderer.plotRecordedStep(40, 85, 71, 80);
        const int x = 8 * 84 / 15 + 1;
        for (int y = 0; y < 319; ++y)
            QVERIFY(r.pixel(x, y) != r.colors.AverageColor);
        r.live(40, -80);
        QCOMPARE(r.pixel(x, 160), r.colors.AverageColor);
    }

    void lineViewStartsItsTraceAtTheFirstColumn()
    {
        RenderedPlot r;
        r.options.setLineView(true);
        r.options.setShowPeaks(false);
        r.options.setShowAverages(false);
        r.live(32, -70);
        QCOMPARE(r.pixel(3, 120), r.colors.LastColor);
        r.live(33, -80);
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
        r.live(step, levelDbm);
        if (lineView)
            r.live(step + 1, levelDbm);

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
            r.live(step, -60);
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
};

QTEST_MAIN(SpectrumRendererTest)
#include "SpectrumRendererTest.moc"
