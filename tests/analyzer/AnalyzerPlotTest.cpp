/*
 * Drives a real plot widget with synthetic mouse, wheel and key events and checks its signals, its
 * state and the pixels it paints. Tests share one fixture plot that init() shows and cleanup()
 * destroys around each run. Positions to click or sample come from the plot's own scene, so they
 * have to be computed after the view or size they belong to is set. Trace, grid and focus tests
 * render the widget at once into an image, while waterfall tests wait for a scheduled frame, since
 * the waterfall's image is read as that frame left it.
 */
#include "AnalyzerFixture.h"
#include "WaitUntil.h"

#include "analyzer/AnalyzerPlot.h"
#include "recordings/Waterfall.h"

#include <QSignalSpy>
#include <QTest>

// QTest::addColumn and QFETCH carry a FrequencyView through QVariant, which needs the type
// declared to the meta-type system at global scope, before its first use as a column.
Q_DECLARE_METATYPE(FrequencyView)

namespace {

// Far enough apart for near() to tell them: white and LastColour differ by 255 + 255 = 510,
// LastColour and PeakColour by 255 + 160 = 415, against a tolerance of 90.
const QColor Background(Qt::white), LastColour(255, 0, 0), PeakColour(0, 160, 0);

// A flat floor at -100 dBm over the default span, a carrier at 915.0 MHz (step 96).
AnalyzerTraces carrierTraces(int floor = 100)
{
    // Levels are stored as positive bytes, so 100 stands for -100 dBm and a smaller number is a
    // stronger signal. Steps 0 to 31 and 160 to 191 keep the outside-limits marker, which draws no
    // trace there.
    AnalyzerTraces traces;
    for (StepLevels *levels : {&traces.last, &traces.peak, &traces.min}) {
        levels->fill(OutsideLimitsMarker);
        for (int step = 32; step < 160; ++step)
            (*levels)[size_t(step)] = uint8_t(floor);
    }
    // The average is taken from the minimum, which gets no carrier, so it is flat. The carrier
    // stands at -60 dBm in the last trace and at -55 dBm in the peak trace, which lets a test see
    // which of the two was used.
    traces.average = tenthsOfLevels(traces.min);
    traces.last[96] = 60;
    traces.peak[96] = 55;
    return traces;
}

// Sums the differences of the three channels, which leaves room for the blending of antialiased
// edges. A sum of 89 still matches, 90 does not.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 90;
}

// The plot's pixels as painted now, at the widget's pixels.
QImage paintedPixels(AnalyzerPlot &plot)
{
    // The image has the widget's logical size and no scaling of its own, so a scene coordinate can
    // be used directly as a pixel index. render() paints synchronously; no frame has to be waited
    // for.
    QImage image(plot.size(), QImage::Format_RGB32);
    plot.render(&image);
    return image;
}

}  // namespace

class AnalyzerPlotTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzerPlot> m_plot;

    // Called from init(), where a failed QVERIFY makes Qt Test skip the test function. Only the
    // first trace is switched on, so LastColour in the spectrum comes from the last levels and not
    // from the peak trace 5 dB above them.
    void showPlot()
    {
        m_plot = std::make_unique<AnalyzerPlot>();
        m_plot->resize(1000, 640);
        m_plot->setColours({Background, LastColour, PeakColour, Qt::blue, Qt::black});
        m_plot->setTraceSwitches({true, false, false, false});
        m_plot->setTraces(carrierTraces());
        m_plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_plot.get()));
    }

    // Rounds to the nearest pixel in the scene of the current view. A point taken before setView()
    // or a resize belongs to the old scene and has to be computed again.
    QPoint spectrumPoint(int step, double dbm) const
    {
        return QPoint(int(std::lround(m_plot->scene().xOfStep(step))),
                      int(std::lround(m_plot->scene().yOfDbm(dbm))));
    }

private slots:
    void init() { showPlot(); }
    void cleanup() { m_plot.reset(); }

    // The carrier is in the middle of 913 to 917 MHz, but ten elevenths of the way across 905 to
    // 916 MHz, so a mapping that is right only at the centre of the view fails the last row.
    void aTracePixelAtItsLevelAndFrequencyAfterAZoom_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::newRow("full band") << FrequencyView{};
        QTest::newRow("zoomed on the carrier") << FrequencyView{913.0, 917.0};
        QTest::newRow("zoomed off centre") << FrequencyView{905.0, 916.0};
    }

    void aTracePixelAtItsLevelAndFrequencyAfterAZoom()
    {
        QFETCH(FrequencyView, view);
        m_plot->setView(view);
        const QImage image = paintedPixels(*m_plot);
        const QPoint top = spectrumPoint(96, -60);
        QVERIFY2(near(image.pixelColor(top), LastColour), qPrintable(image.pixelColor(top).name()));
        // A step of the floor lies on the trace; above it there is none.
        const QPoint floor = spectrumPoint(100, -100);
        // Step 100 is four steps from the carrier and holds the bare floor. Its pixel at -60 dBm
        // must be free of the trace, which shows that the carrier's peak has not spread sideways.
        QVERIFY(near(image.pixelColor(floor), LastColour));
        QVERIFY(!near(image.pixelColor(spectrumPoint(100, -60)), LastColour));
    }

    void theGridLiesBeneathTheTraces()
    {
        // -80 dBm is a grid line; a flat trace on it covers the line, which shows elsewhere.
        m_plot->setTraces(carrierTraces(80));
        const QImage image = paintedPixels(*m_plot);
        const QColor grid = gridColour(Background);
        // One height serves both samples. Step 60 has a level and shows the trace; step 10 lies
        // below step 32, where the levels start, so the bare grid line is seen there.
        const int y = int(std::lround(m_plot->scene().yOfDbm(-80)));
        QVERIFY(near(image.pixelColor(spectrumPoint(60, -80)), LastColour));
        const int beside = int(std::lround(m_plot->scene().xOfStep(10)));  // outside the limits: no trace
        // Compared exactly, unlike the trace pixels: the grid line has to be painted in its pure
        // colour, without blending into the background.
        QCOMPARE(image.pixelColor(beside, y), grid);
        QVERIFY(contrastRatio(image.pixelColor(beside, y), Background) >= GridContrast);
    }

    void aClickPlacesTheSelectedMarkerOnTheStepUnderThePointer_data()
    {
        QTest::addColumn<FrequencyView>("view");
        QTest::addColumn<int>("step");
        QTest::newRow("full band") << FrequencyView{} << 120;
        QTest::newRow("zoomed") << FrequencyView{910.0, 912.0} << 74;
    }

    void aClickPlacesTheSelectedMarkerOnTheStepUnderThePointer()
    {
        QFETCH(FrequencyView, view);
        QFETCH(int, step);
        m_plot->setView(view);
        Markers markers;
        // The index counts from 0, so the click must turn on marker[2] and leave marker[0] off.
        // The spy is made after setMarkers(), so it counts the click's signal alone.
        markers.selected = 2;
        m_plot->setMarkers(markers);
        QSignalSpy changed(m_plot.get(), &AnalyzerPlot::markersChanged);
        // One pixel to the right of the step's own position, so the plot has to find the nearest
        // step instead of meeting an exact coordinate.
        const QPoint at(int(std::lround(m_plot->scene().xOfStep(step))) + 1,
                        m_plot->scene().layout.spectrum.center().y());
        QTest::mouseClick(m_plot.get(), Qt::LeftButton, {}, at);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_plot->markers().marker[2], (Marker{true, step, MarkerTracking::Off, false}));
        QVERIFY(!m_plot->markers().marker[0].on);
        // Dragging the marker moves it; the keys step it.
        const QPoint to(int(std::lround(m_plot->scene().xOfStep(step + 3))), at.y());
        // The press lands on the marker just placed, and so the drag moves that marker. The same
        // gesture in the spectrum with no marker under it pans the view, as the drag test below
        // shows.
        QTest::mousePress(m_plot.get(), Qt::LeftButton, {}, at);
        QTest::mouseMove(m_plot.get(), to);
        QTest::mouseRelease(m_plot.get(), Qt::LeftButton, {}, to);
        QCOMPARE(m_plot->markers().marker[2].step, step + 3);
        QTest::keyClick(m_plot.get(), Qt::Key_Left);
        QTest::keyClick(m_plot.get(), Qt::Key_Left, Qt::ShiftModifier);
        // Left moves one step and Shift+Left ten. From 120 the drag gives 123, the keys 122 and
        // then 112, which is 123 - 11.
        QCOMPARE(m_plot->markers().marker[2].step, step + 3 - 11);
        QCOMPARE(m_plot->view(), view);  // markers never zoom
    }

    void theWheelZoomsAboutThePointer()
    {
        QSignalSpy zoomed(m_plot.get(), &AnalyzerPlot::viewChanged);
        const QPoint at(m_plot->scene().layout.spectrum.left() + 300,
                        m_plot->scene().layout.spectrum.center().y());
        // The frequency under pixel 300 before the zoom, which has to be under the same pixel
        // afterwards. It must be read before the event is sent, because the event changes the
        // view.
        const double under =
            Zoom::mhzAtPixel(m_plot->view(), m_plot->scene().layout.spectrum.width() - 1, 300);
        // An angle delta of 240 is two notches of an ordinary wheel, at 120 a notch. sendEvent()
        // delivers it at once, so the view can be checked on the next lines without waiting.
        QWheelEvent wheel(at, m_plot->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_plot.get(), &wheel);
        QCOMPARE(zoomed.count(), 1);
        QVERIFY(m_plot->view().spanMHz() < FrequencyView::BandSpanMHz * 0.7);
        QCOMPARE(Zoom::mhzAtPixel(m_plot->view(), m_plot->scene().layout.spectrum.width() - 1, 300), under);
        QVERIFY(!m_plot->markers().marker[0].on);
    }

    void dragsPickARangeOrPanAndADoubleClickShowsTheBand()
    {
        const PlotLayout &layout = m_plot->scene().layout;
        const int axisY = layout.frequencyAxis.center().y();
        const int left = int(std::lround(m_plot->scene().xOfMHz(910.0)));
        const int right = int(std::lround(m_plot->scene().xOfMHz(920.0)));
        QTest::mousePress(m_plot.get(), Qt::LeftButton, {}, QPoint(left, axisY));
        QTest::mouseMove(m_plot.get(), QPoint(right, axisY));
        QTest::mouseRelease(m_plot.get(), Qt::LeftButton, {}, QPoint(right, axisY));
        // The ends of the drag were rounded to whole pixels, so the frequencies picked can only be
        // near 910 and 920 MHz. The tolerance of 0.05 MHz takes up that rounding.
        QVERIFY(std::abs(m_plot->view().startMHz - 910.0) < 0.05);
        QVERIFY(std::abs(m_plot->view().stopMHz - 920.0) < 0.05);

        const FrequencyView before = m_plot->view();
        const int y = layout.spectrum.center().y(), x = layout.spectrum.center().x();
        // Cutting to a whole number loses less than one pixel per MHz, so the drag of 2 MHz below
        // falls short by less than two pixels, which the tolerance covers.
        const int pixelsPerMHz = int((layout.spectrum.width() - 1) / before.spanMHz());
        QTest::mousePress(m_plot.get(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(m_plot.get(), QPoint(x + 2 * pixelsPerMHz, y));
        QTest::mouseRelease(m_plot.get(), Qt::LeftButton, {}, QPoint(x + 2 * pixelsPerMHz, y));
        // The spectrum follows the pointer: dragging right by 2 MHz brings lower frequencies into
        // view, so the start goes from about 910 to about 908 MHz.
        QVERIFY(std::abs(m_plot->view().startMHz - (before.startMHz - 2)) < 0.05);
        QVERIFY(!m_plot->markers().marker[0].on);  // a pan places no marker

        // The first click of a double click places a marker; the double click takes it back.
        QTest::mouseDClick(m_plot.get(), Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(m_plot->view().isFullBand());
        QVERIFY(!m_plot->markers().marker[0].on);
    }

    void aClickOnTheGroupStripShowsThatGroup()
    {
        const PlotLayout &layout = m_plot->scene().layout;
        const QPoint at(int(std::lround(m_plot->scene().xOfStep(100))), layout.groupStrip.center().y());
        QTest::mouseClick(m_plot.get(), Qt::LeftButton, {}, at);
        // Groups are 16 steps wide. Step 100 is in the group that starts at 100 / 16 = 6, 6 * 16 =
        // 96, and ends at 111, and the view must show those steps and no neighbours.
        QCOMPARE(Zoom::firstShownStep(m_plot->view()), 96);
        QCOMPARE(Zoom::lastShownStep(m_plot->view()), 111);
    }

    void aClickOnTheWaterfallAsksForTheRowsFirstPass()
    {
        const Waterfall waterfall = AnalyzerFixture::variedWaterfall(3000);
        // The count is taken before setWaterfall(), so the wait ends only after a frame painted
        // with the waterfall. Until then the image has no lines to ask about.
        const qint64 frames = m_plot->framesPainted();
        m_plot->setWaterfall(&waterfall);
        QVERIFY(waitUntil([&] { return m_plot->framesPainted() > frames && !m_plot->framePending(); }));
        QSignalSpy asked(m_plot.get(), &AnalyzerPlot::passRequested);
        const QRect &area = m_plot->scene().layout.waterfall;
        // 3000 passes at four a row make 750 rows, more than the 640 pixels of the whole plot, so
        // a line can hold several rows. The expected pass is therefore looked up through
        // rowAtLine(first) and not taken from row 500 itself.
        const auto [first, last] = m_plot->waterfallImage().linesOfRow(500);
        QTest::mouseClick(m_plot.get(), Qt::LeftButton, {}, QPoint(area.center().x(), area.top() + first));
        QCOMPARE(asked.count(), 1);
        const qint64 pass = asked[0][0].toLongLong();
        QCOMPARE(pass, waterfall.row(m_plot->waterfallImage().rowAtLine(first)).firstPosition);
        QCOMPARE((pass - 1) % 4, 0);  // four passes a row: the row's first
        // QRect::bottom() is the last line inside the area, so one more is the first line outside
        // it.
        QTest::mouseClick(m_plot.get(), Qt::LeftButton, {}, QPoint(area.center().x(), area.bottom() + 1));
        QCOMPARE(asked.count(), 1);  // below the waterfall: nothing
        // The plot reads the caller's waterfall through this pointer, and the waterfall is a local
        // that ends before cleanup() destroys the plot. It has to be detached first.
        m_plot->setWaterfall(nullptr);
    }

    // The lengths run from a single row stretched over the full height to 750 rows squeezed into
    // fewer lines than that.
    void aWaterfallFillsItsAreaAtAnyLength_data()
    {
        QTest::addColumn<int>("passes");
        for (const int passes : {1, 7, 64, 100, 537, 1024, 1053, 3000})
            QTest::newRow(qPrintable(QStringLiteral("%1 passes").arg(passes))) << passes;
    }

    void aWaterfallFillsItsAreaAtAnyLength()
    {
        QFETCH(int, passes);
        const Waterfall waterfall = AnalyzerFixture::variedWaterfall(passes);
        m_plot->setWaterfall(&waterfall);
        QVERIFY(waitUntil([&] { return !m_plot->framePending(); }));
        const WaterfallImage &image = m_plot->waterfallImage();
        const int height = image.image().height();
        QCOMPARE(height, m_plot->scene().layout.waterfall.height());
        // Every line shows a row, the first pass at the top and the last at the bottom.
        for (int y = 0; y < height; ++y)
            QVERIFY2(image.rowAtLine(y) >= 0, qPrintable(QStringLiteral("line %1").arg(y)));
        QCOMPARE(image.linesOfRow(0).first, 0);
        QCOMPARE(image.linesOfRow(waterfall.rowCount() - 1).second, height - 1);
        // The waterfall's image begins at the left edge of the spectrum, so the scene's x has to
        // be made relative to that edge before it indexes the image.
        const int x = int(std::lround(m_plot->scene().xOfStep(96))) - m_plot->scene().layout.spectrum.left();
        QVERIFY(image.image().pixel(x, height - 1) != Background.rgb());
        QCOMPARE(m_plot->passAtY(m_plot->scene().layout.waterfall.bottom()),
                 waterfall.row(image.rowAtLine(height - 1)).firstPosition);
        m_plot->setWaterfall(nullptr);
    }

    void theWaterfallsColoursSpanTheRangeGivenAndItsTimeWindowTheLastMinutes()
    {
        // One pass a row, every step at -60, -80 or -100 dBm, 15 s apart.
        Waterfall waterfall(nullptr, {});
        // Pass n is at 12:00:00 plus 15 * n seconds, so pass 40 is at 12:10:00. The time window
        // below is reckoned back from that last pass.
        const QDateTime start(QDate(2027, 1, 4), QTime(12, 0, 0));
        for (int n = 1; n <= 40; ++n) {
            ScanRecord record;
            record.PassTime = formatPassTime(start.addSecs(15 * n));
            for (int step = 0; step < ScanRecord::StepCount; ++step)
                record.LastLevels[size_t(step)] = uint8_t(step < 64 ? 60 : step < 128 ? 80 : 100);
            waterfall.add(record, {n, parseWallClock(record.PassTime)});
        }
        m_plot->setWaterfall(&waterfall);
        m_plot->setWaterfallColours(-60, -100);
        QVERIFY(waitUntil([&] { return !m_plot->framePending(); }));
        const WaterfallImage &image = m_plot->waterfallImage();
        auto colourAt = [&](int step) {
            const int x =
                int(std::lround(m_plot->scene().xOfStep(step))) - m_plot->scene().layout.spectrum.left();
            return image.image().pixel(x, image.image().height() / 2);
        };
        // The ends of the range take the ends of the report's colours.
        QCOMPARE(colourAt(20), WaterfallColours::level(WaterfallColours::StrongestDbm));
        // -80 lies halfway between -100 and -60 and takes the colour halfway up the report's
        // scale, which is also that of -80 dBm.
        QCOMPARE(colourAt(96), WaterfallColours::level(-80));
        QCOMPARE(colourAt(150), WaterfallColours::level(WaterfallColours::WeakestDbm));
        // With an offset of +10 dB the range is of the levels shown: -80 shows as -70, three
        // quarters up the range.
        m_plot->setLevelOffset(10);
        QVERIFY(waitUntil([&] { return !m_plot->framePending(); }));
        // (-70 + 100) / 40 = 0.75 of the way up, where the report's scale has the colour of -60
        // dBm.
        QCOMPARE(colourAt(96), WaterfallColours::level(-60));

        m_plot->setWaterfallMinutes(5);
        // Five minutes back from 12:10:00 is 12:05:00, the time of pass 20, which is still
        // included. With one pass a row and rows counted from 0, that is row 19. A window of 0
        // minutes, set below, shows all rows again.
        QVERIFY(waitUntil([&] { return image.firstRow() == 19; }));
        QCOMPARE(m_plot->passAtY(m_plot->scene().layout.waterfall.top()), qint64(20));
        m_plot->setWaterfallMinutes(0);
        QVERIFY(waitUntil([&] { return image.firstRow() == 0; }));
        m_plot->setWaterfall(nullptr);
    }

    void passesWithinASecondShareOneTimeLabel()
    {
        // Seven passes half a second apart, rows taller than two lines of text.
        Waterfall waterfall(nullptr, {});
        // The passes fall at 57.0, 57.5, 58.0, 58.5, 59.0 and 59.5 seconds and at 17:43:00, which
        // is four different seconds for seven rows.
        const QDateTime start(QDate(2027, 1, 4), QTime(17, 42, 57));
        for (int n = 1; n <= 7; ++n) {
            ScanRecord record = AnalyzerFixture::variedPass(n);
            record.PassTime = formatPassTime(start.addMSecs(500 * (n - 1)));
            waterfall.add(record, {n, parseWallClock(record.PassTime)});
        }
        m_plot->setWaterfall(&waterfall);
        QVERIFY(waitUntil([&] { return !m_plot->framePending(); }));
        QStringList texts;
        for (const TimeLabel &label : m_plot->timeLabels())
            texts << label.text;
        // removeDuplicates() returns how many entries it took out, so 0 means that all the labels
        // differ. The size check after it keeps a plot with hardly any labels from passing.
        QCOMPARE(texts.removeDuplicates(), 0);
        QVERIFY(texts.size() >= 3);
        m_plot->setWaterfall(nullptr);
    }

    void aPassJoiningTheLastRowPaintsOnlyItsLinesAndANewRowAllOfThem()
    {
        // 1027 passes at two a row fill 513 rows and half of row 514. Pass 1028 completes that row
        // without changing the row count; pass 1029 starts row 515.
        Waterfall waterfall(nullptr, {});
        auto add = [&waterfall](int n) { AnalyzerFixture::addVariedPasses(waterfall, n, n); };
        // Two passes a row, the last row holding one.
        for (int n = 1; n <= 1027; ++n)
            add(n);
        QCOMPARE(waterfall.passesPerRow(), qint64(2));
        const qint64 frames = m_plot->framesPainted();
        m_plot->setWaterfall(&waterfall);
        QVERIFY(waitUntil([&] { return m_plot->framesPainted() > frames && !m_plot->framePending(); }));
        const WaterfallImage &image = m_plot->waterfallImage();
        // Both counters are read once the first frame is done, so the differences below come from
        // the added passes alone.
        const qint64 full = image.fullPaints();
        const qint64 lines = image.linesPainted();
        add(1028);
        m_plot->waterfallChanged();
        QVERIFY(waitUntil([&] { return image.linesPainted() > lines; }));
        QCOMPARE(image.fullPaints(), full);
        const auto [first, last] = image.linesOfRow(waterfall.rowCount() - 1);
        QCOMPARE(image.linesPainted() - lines, qint64(last - first + 1));
        // The row shows the report's colours: the strongest of the passes its line holds.
        const int x = int(std::lround(m_plot->scene().xOfStep(96))) - m_plot->scene().layout.spectrum.left();
        // The last line may hold several rows, so all rows from its first one to the end are
        // searched. A smaller byte is a stronger level, and 0 means there is none.
        uint8_t strongest = 0;
        for (int r = image.rowAtLine(last); r < waterfall.rowCount(); ++r) {
            const uint8_t level = waterfall.row(r).strongest[96];
            if (level != 0 && (strongest == 0 || level < strongest))
                strongest = level;
        }
        QCOMPARE(image.image().pixel(x, last), WaterfallColours::cell(strongest));

        add(1029);
        m_plot->waterfallChanged();
        QVERIFY(waitUntil([&] { return image.rowCount() == waterfall.rowCount(); }));
        // One more row in the same height shifts the lines of the other rows, so the image has to
        // be painted afresh as a whole.
        QCOMPARE(image.fullPaints(), full + 1);
        QCOMPARE(image.linesOfRow(waterfall.rowCount() - 1).second, image.image().height() - 1);
        m_plot->setWaterfall(nullptr);
    }

    void aMarkerAndItsNumberStayInsideTheSpectrumAndApart_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("dbm");
        QTest::newRow("at the top") << 96 << -40.0;
        QTest::newRow("just below the top") << 96 << -45.0;
        QTest::newRow("at the top, right edge") << 191 << -40.0;
        QTest::newRow("low") << 96 << -110.0;
    }

    void aMarkerAndItsNumberStayInsideTheSpectrumAndApart()
    {
        QFETCH(int, step);
        QFETCH(double, dbm);
        // At 200 pixels the spectrum is much lower, leaving the marker and its number less room to
        // keep apart. The scene is fetched after the resize, as the layout depends on the height.
        for (const int height : {640, 200}) {
            m_plot->resize(1000, height);
            const PlotScene &scene = m_plot->scene();
            const QPolygonF triangle = markerTriangle(scene, scene.xOfStep(step), scene.yOfDbm(dbm));
            const QRectF label = markerLabelRect(scene, triangle.boundingRect(), QStringLiteral("3"));
            const QRectF inside = QRectF(scene.layout.spectrum).adjusted(1, 1, -1, -1);
            const QString at = QStringLiteral("%1 px high").arg(height);
            QVERIFY2(inside.contains(label), qPrintable(at));
            // A marker at the band's edge may reach past the side of the frame, never its top.
            QVERIFY2(triangle.boundingRect().top() >= scene.layout.spectrum.top()
                         && triangle.boundingRect().bottom() <= scene.layout.spectrum.bottom(),
                     qPrintable(at));
            QVERIFY2(!label.intersects(triangle.boundingRect()), qPrintable(at));
        }
    }

    void theFocusShowsAsAFrame()
    {
        const QColor highlight = m_plot->palette().color(QPalette::Highlight);
        const QPoint edge(0, m_plot->height() / 2);
        m_plot->clearFocus();
        QVERIFY(paintedPixels(*m_plot).pixelColor(edge) != highlight);
        // A widget has the keyboard focus only while its window is active, so activation has to be
        // waited for before setFocus() is checked.
        m_plot->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_plot.get()));
        m_plot->setFocus();
        QVERIFY(m_plot->hasFocus());
        QCOMPARE(paintedPixels(*m_plot).pixelColor(edge), highlight);
        QCOMPARE(paintedPixels(*m_plot).pixelColor(m_plot->width() - 1, m_plot->height() - 1), highlight);
    }

    void manyChangesMakeOneFrame()
    {
        // The frame from showing the plot has to be finished first, or it would be counted with
        // the changes. The loop below does not return to the event loop, so its 100 updates can be
        // merged into one paint.
        QVERIFY(waitUntil([&] { return m_plot->framesPainted() > 0 && !m_plot->framePending(); }));
        const qint64 before = m_plot->framesPainted();
        for (int level = 60; level < 160; ++level) {
            AnalyzerTraces traces = carrierTraces();
            traces.last[96] = uint8_t(level);
            m_plot->setTraces(traces);
        }
        QVERIFY(waitUntil([&] { return m_plot->framesPainted() > before && !m_plot->framePending(); }));
        QCOMPARE(m_plot->framesPainted(), before + 1);
    }

    void trackingMarkersFollowTheTraces()
    {
        Markers markers;
        markers.marker[0] = {true, 40, MarkerTracking::StrongestPeak, false};
        m_plot->setMarkers(markers);
        // The marker is set at step 40 but tracks the strongest peak, so setMarkers() itself moves
        // it to the carrier. Later it goes to step 129, where -40 dBm beats the carrier's -55 dBm,
        // and returns once a view ending at 920 MHz leaves step 129 out.
        QCOMPARE(m_plot->markers().marker[0].step, 96);
        QSignalSpy changed(m_plot.get(), &AnalyzerPlot::markersChanged);
        AnalyzerTraces traces = carrierTraces();
        traces.peak[129] = 40;
        m_plot->setTraces(traces);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_plot->markers().marker[0].step, 129);
        m_plot->setView({900.0, 920.0});  // the strongest shown peak
        QCOMPARE(m_plot->markers().marker[0].step, 96);
    }
};

// The plot is a widget and needs an application object with an event loop, which this macro sets
// up.
QTEST_MAIN(AnalyzerPlotTest)
#include "AnalyzerPlotTest.moc"
