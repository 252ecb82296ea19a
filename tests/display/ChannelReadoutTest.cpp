/*
 * Checks how ChannelReadout turns pointer moves and clicks into the text and place of its box and
 * the height of a level marker. Each test builds a ReadoutScene, which connects the plot's mouse
 * signals to the readout and gives it a geometry, a gate and an entry reader that the test can
 * change between moves. A move sets the marker; if the gate allows, x becomes a column, the column
 * a step, and the step's entry the text. A left click on the plot toggles following, one on the
 * box hides it, and a right click on the plot asks for a menu.
 */
#include "display/ChannelReadout.h"
#include "display/PlotCanvas.h"
#include "model/PlotGeometry.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <array>
#include <memory>

namespace {

// Positions and sizes are in twips. At 15 twips a pixel the plot is 640 by 320 pixels and a step
// is 4 pixels wide, so 9600 / 60 = 160 columns fill it exactly.
constexpr int PlotLeft = 600;
constexpr int PlotTop = 900;
constexpr int PlotWidth = 9600;
constexpr int PlotHeight = 4800;
constexpr int StepWidth = 60;

// A window with a plot, the readout box parked in it and the level marker
// beside it, as the main window lays them out; the readout reads a store
// of its own and counts what it reads.
struct ReadoutScene {
    TwipsLayout twips;
    QWidget window;
    // The plot, the box and the marker belong to their Qt parents, so these are plain pointers
    // without ownership.
    PlotCanvas *plot;
    ReadoutControls controls;
    PlotGeometry geometry;
    // Scan active, pass count, records shown. Text is read in a scan from the second pass on, and
    // outside a scan when at least one record is shown; this default lets it through.
    ReadoutGate gate{true, 2, 1};
    std::array<SpectrumEntry, SpectrumStore::StepCount> entries{};
    QList<int> stepsRead;
    // Declared last and so destroyed first, while the widgets and the data it reads still exist.
    std::unique_ptr<ChannelReadout> readout;

    explicit ReadoutScene(double twipsPerPixel = 15, double pointSize = 8)
        : twips(twipsPerPixel, twipsPerPixel)
    {
        QFont font = window.font();
        font.setPointSizeF(pointSize);
        window.setFont(font);
        window.resize(twips.pixelsX(PlotLeft + PlotWidth + 600), twips.pixelsY(PlotTop + PlotHeight + 600));
        plot = new PlotCanvas(twips, &window);
        twips.place(plot, {PlotLeft, PlotTop, PlotWidth, PlotHeight});
        controls.box = new QPlainTextEdit(plot);
        controls.box->setObjectName(QStringLiteral("txtStatBox"));
        twips.place(controls.box, {0, 60, 1395, 855});
        // A child of the window and not of the plot, so its coordinates are the window's: a
        // pointer height in the plot has PlotTop added to it.
        controls.levelMarker = new LineShape(twips, QStringLiteral("lineVertLevel"), &window);
        controls.levelMarker->setPoints(PlotLeft - 90, 0, PlotLeft, 0);
        geometry.StepWidth = StepWidth;

        readout = std::make_unique<ChannelReadout>(twips, controls);
        readout->park(PlotWidth);
        // The readout gets a pointer to the geometry and functions that look into the scene, so a
        // test may change gate, geometry or entries later and the next move sees it. Each step
        // asked for is recorded before at() checks it, and at() throws if the step is outside the
        // store.
        readout->setSource({&geometry, [this] { return gate; },
                            [this](int step) -> std::optional<SpectrumEntry> {
                                stepsRead.append(step);
                                return entries.at(static_cast<size_t>(step));
                            }});
        QObject::connect(plot, &PlotCanvas::mouseMoved, readout.get(), &ChannelReadout::onPlotMouseMoved);
        QObject::connect(plot, &PlotCanvas::mouseReleased, readout.get(),
                         &ChannelReadout::onPlotMouseReleased);
        window.show();
        // The pointer starts off the plot: a move to where an earlier test
        // left it would not count as a move.
        QTest::mouseMove(&window, QPoint(1, 1));
    }

    QPlainTextEdit *box() const { return controls.box; }
    LineShape *marker() const { return controls.levelMarker; }
    TwipsRect boxRect() const { return TwipsLayout::rect(controls.box); }
    QPoint pixels(int x, int y) const { return {twips.pixelsX(x), twips.pixelsY(y)}; }

    // Pointer positions in twips of the plot, on whole pixels.
    void moveTo(int x, int y) { QTest::mouseMove(plot, pixels(x, y)); }
    void clickPlot(Qt::MouseButton button, int x = 3000, int y = 3000)
    {
        QTest::mouseClick(plot, button, Qt::NoModifier, pixels(x, y));
    }
    // The viewport receives the mouse events of a QPlainTextEdit, so the click has to go there and
    // not to the box.
    void clickBox(Qt::MouseButton button)
    {
        QTest::mouseClick(box()->viewport(), button, Qt::NoModifier, {5, 5});
    }
    // A left click toggles, so the state is asked first; a second call would otherwise switch
    // following off again.
    void follow()
    {
        if (!readout->readoutFollowsPointer())
            clickPlot(Qt::LeftButton);
    }
};

// text() keeps the CR LF breaks and the trailing one, while the box shows plain line feeds and no
// empty last line.
const QString StartText = QStringLiteral("Freq:\r\nLast:\r\nPeak:\r\nAve:\r\n");
// The text for the entry {85, 71, 852, 10} at step 32: last and peak get a minus sign, and the
// average is sum over count, 852 / 10 = 85.2, also negated.
const QString Step32Text = QStringLiteral("Freq: 902.2 mHz\r\nLast: -85\r\nPeak: -71\r\nAve: -85.2");

}  // namespace

// Lets QFETCH and addColumn carry a ReadoutGate. The macro has to stand outside any namespace and
// before its first use.
Q_DECLARE_METATYPE(ReadoutGate)

class ChannelReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void startsShownParkedAndStill()
    {
        ReadoutScene s;
        QCOMPARE(s.readout->text(), StartText);
        QCOMPARE(s.box()->toPlainText(), QStringLiteral("Freq:\nLast:\nPeak:\nAve:"));
        QCOMPARE(s.box()->toolTip(), QStringLiteral("Click to hide Channel Readout"));
        QVERIFY(s.box()->isVisible());
        QVERIFY(!s.readout->readoutFollowsPointer());
        // Parked, the box ends 60 twips short of the plot's right edge, at 9540. The size given in
        // the scene is a minimum, as the box may grow to fit its font.
        QCOMPARE(s.boxRect().right(), PlotWidth - 60);
        QVERIFY(s.boxRect().width >= 1395);
        QVERIFY(s.boxRect().height >= 855);
        // The marker has nowhere to stand before the pointer comes.
        QVERIFY(s.marker()->isHidden());
    }

    void markerFollowsThePointerHeightWhateverTheGate_data()
    {
        QTest::addColumn<bool>("scanActive");
        QTest::addColumn<int>("passCount");

        QTest::newRow("first pass") << true << 1;
        QTest::newRow("second pass") << true << 2;
        QTest::newRow("no scan") << false << 0;
    }
    void markerFollowsThePointerHeightWhateverTheGate()
    {
        QFETCH(bool, scanActive);
        QFETCH(int, passCount);
        ReadoutScene s;
        s.gate = {scanActive, passCount, 0};
        s.moveTo(1500, 2400);
        QVERIFY(s.marker()->isVisible());
        // The plot starts at 900 in the window, so a pointer at 2400 puts the marker at 3300, and
        // one at 15, a single pixel down, puts it at 915.
        QCOMPARE(s.marker()->y1(), PlotTop + 2400);
        QCOMPARE(s.marker()->y2(), PlotTop + 2400);
        QCOMPARE(s.marker()->x1(), PlotLeft - 90);
        QCOMPARE(s.marker()->x2(), PlotLeft);
        s.moveTo(1500, 15);
        QCOMPARE(s.marker()->y1(), PlotTop + 15);
    }

    void gateKeepsTheTextStill_data()
    {
        QTest::addColumn<ReadoutGate>("gate");
        QTest::addColumn<bool>("boxMoves");

        QTest::newRow("first pass of a scan") << ReadoutGate{true, 1, 0} << false;
        QTest::newRow("no scan, no pass shown") << ReadoutGate{false, 0, 0} << false;
    }
    void gateKeepsTheTextStill()
    {
        QFETCH(ReadoutGate, gate);
        QFETCH(bool, boxMoves);
        ReadoutScene s;
        s.entries[32] = {85, 71, 852, 10};
        s.gate = gate;
        // Following is switched on first, so that only the gate can be what keeps the box in its
        // place.
        s.follow();
        const TwipsRect parked = s.boxRect();
        s.moveTo(30, 3000);
        QCOMPARE(s.readout->text(), StartText);
        QVERIFY(s.stepsRead.isEmpty());
        QCOMPARE(s.boxRect() != parked, boxMoves);
    }

    // Outside a scan a recording of a single pass reads like a longer one.
    void recordingShownIsReadOutsideAScan_data()
    {
        QTest::addColumn<qint64>("recordsShown");
        QTest::newRow("one pass") << qint64{1};
        QTest::newRow("many") << qint64{12};
    }
    void recordingShownIsReadOutsideAScan()
    {
        QFETCH(qint64, recordsShown);
        ReadoutScene s;
        s.entries[32] = {85, 71, 852, 10};
        s.gate = {false, 0, recordsShown};
        s.follow();
        const TwipsRect parked = s.boxRect();
        s.moveTo(30, 3000);
        QCOMPARE(s.readout->text(), Step32Text);
        QVERIFY(s.boxRect() != parked);
    }

    void textOfTheStepUnderThePointer_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("step");

        // The step is the column plus 32 less LowBandSteps. Here x = 30 lies in column 0, giving 0
        // + 32 - 0 = 32; in the next row x = 1935 lies in column 32, giving 32 + 32 - 32 = 32.
        QTest::newRow("step 32, no low band") << 30 << 0 << 32;
        QTest::newRow("step 32 with both low bands") << 32 * StepWidth + 15 << 32 << 32;
    }
    void textOfTheStepUnderThePointer()
    {
        QFETCH(int, x);
        QFETCH(int, lowBandSteps);
        QFETCH(int, step);
        ReadoutScene s;
        s.geometry.LowBandSteps = static_cast<int16_t>(lowBandSteps);
        s.entries[static_cast<size_t>(step)] = {85, 71, 852, 10};
        s.moveTo(x, 3000);
        // One move reads the store exactly once.
        QCOMPARE(s.stepsRead, QList<int>{step});
        QCOMPARE(s.readout->text(), Step32Text);
        QCOMPARE(s.box()->toPlainText(),
                 QString(Step32Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Still parked: the box follows only after a left click.
        QCOMPARE(s.boxRect().right(), PlotWidth - 60);
    }

    void stepNotMeasuredShowsDisabled()
    {
        ReadoutScene s;
        s.gate = {false, 0, 4};
        // With a count of 0 there is no average to form, so the text names the frequency and says
        // DISABLED instead of giving levels.
        s.entries[40] = {200, 200, 200, 0};
        // 490 twips is no whole pixel, but 480 and 495 both lie in column 8, so the step is 8 + 32
        // = 40. Frequencies rise by 0.2 a step from 902.2 at step 32: 902.2 + 8 * 0.2 = 903.8.
        s.moveTo(8 * StepWidth + 10, 3000);
        QCOMPARE(s.readout->text(), QStringLiteral("Freq: 903.8 mHz\r\n\r\nDISABLED"));
    }

    void averageIsSumOverCountAfterAScanToo()
    {
        ReadoutScene s;
        s.gate = {false, 0, 12};
        s.entries[33] = {85, 80, 850, 10};
        s.moveTo(StepWidth + 10, 3000);
        QCOMPARE(s.readout->text(),
                 QStringLiteral("Freq: 902.4 mHz\r\nLast: -85\r\nPeak: -80\r\nAve: -85.0"));
    }

    // While a button is held the plot keeps hearing the pointer outside it.
    // Where no step is, the readout names none, also after it named one.
    void stepsOutsideTheStoreShowNoStepAndReadNothing_data()
    {
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("x");

        // -30 / 60 is 0 in integer division, which would name step 0, a real one. The column has
        // to be rounded down to -1. With LowBandSteps at 32 that gives step -1, outside the store.
        QTest::newRow("left of the plot") << 32 << -30;
        QTest::newRow("far left") << 32 << -3000;
        // Column 160 gives step 192, one past step 191, which is 934.0.
        QTest::newRow("spare column right of 934.0") << 0 << 160 * StepWidth + 15;
        QTest::newRow("right of the plot") << 0 << PlotWidth + 3000;
    }
    void stepsOutsideTheStoreShowNoStepAndReadNothing()
    {
        QFETCH(int, lowBandSteps);
        QFETCH(int, x);
        ReadoutScene s;
        s.geometry.LowBandSteps = static_cast<int16_t>(lowBandSteps);
        s.moveTo(StepWidth + 10, 3000);
        // The space after the colon tells a named step from the start text, which has none.
        QVERIFY(s.readout->text().startsWith(QStringLiteral("Freq: ")));
        s.stepsRead.clear();
        // The held button makes the plot keep getting moves outside its area. It is the right one,
        // because a left click would toggle following.
        QTest::mousePress(s.plot, Qt::RightButton, Qt::NoModifier, s.pixels(100, 100));
        s.moveTo(x, 3000);
        QTest::mouseRelease(s.plot, Qt::RightButton, Qt::NoModifier, s.pixels(x, 3000));
        QVERIFY(s.stepsRead.isEmpty());
        QCOMPARE(s.readout->text(), StartText);
    }

    void noColumnsYetReadsNothing()
    {
        ReadoutScene s;
        // Dividing by this width must be avoided while it is 0. The marker needs only the height
        // and still follows.
        s.geometry.StepWidth = 0;
        s.moveTo(300, 3000);
        QVERIFY(s.stepsRead.isEmpty());
        QCOMPARE(s.readout->text(), StartText);
        QVERIFY(s.marker()->isVisible());
    }

    void followingPlacesTheBoxByThePointer_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("atTheRightStop");
        QTest::addColumn<bool>("atTheTop");

        QTest::newRow("middle") << 3000 << 3000 << false << false;
        // x - 60 would put the left edge at 9390, and a box at least 1395 wide would run past
        // 9540, so it stops there.
        QTest::newRow("near the right edge") << PlotWidth - 150 << 3000 << true << false;
        // 900 less a height of at least 855 and the gap of 75 is below 60, so the top is held at
        // 60.
        QTest::newRow("near the top") << 3000 << 900 << false << true;
        QTest::newRow("top right corner") << PlotWidth - 15 << 15 << true << true;
    }
    void followingPlacesTheBoxByThePointer()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, atTheRightStop);
        QFETCH(bool, atTheTop);
        ReadoutScene s;
        s.follow();
        QVERIFY(s.readout->readoutFollowsPointer());
        s.moveTo(x, y);
        const TwipsRect box = s.boxRect();
        QCOMPARE(box.left, atTheRightStop ? PlotWidth - box.width - 60 : x - 60);
        QCOMPARE(box.top, atTheTop ? 60 : y - box.height - 75);
        // The gap of 75 twips is 5 pixels here. QRect::bottom is the last row inside the box,
        // hence the + 1.
        if (!atTheTop)
            QCOMPARE(s.box()->geometry().bottom() + 1, s.plot->mapFromGlobal(QCursor::pos()).y() - 5);
    }

    void leftClickTogglesFollowingAndBringsTheBoxBack()
    {
        ReadoutScene s;
        s.clickBox(Qt::LeftButton);
        QVERIFY(s.box()->isHidden());
        QVERIFY(!s.readout->readoutFollowsPointer());

        s.entries[32] = {85, 71, 852, 10};
        s.moveTo(30, 3000);
        QCOMPARE(s.readout->text(), Step32Text);

        s.clickPlot(Qt::LeftButton);
        QVERIFY(s.box()->isVisible());
        QVERIFY(s.readout->readoutFollowsPointer());
        s.moveTo(3000, 3000);
        const TwipsRect followed = s.boxRect();
        QCOMPARE(followed.left, 2940);

        // The second click ends following and leaves the box where it was, neither hidden nor
        // parked again.
        s.clickPlot(Qt::LeftButton, 3000, 3000);
        QVERIFY(!s.readout->readoutFollowsPointer());
        s.moveTo(6000, 4000);
        QCOMPARE(s.boxRect(), followed);
        QVERIFY(s.box()->isVisible());
    }

    void rightClickAsksForTheDisplayMenu()
    {
        ReadoutScene s;
        QSignalSpy menu(s.readout.get(), &ChannelReadout::displayMenuRequested);
        s.clickPlot(Qt::RightButton, 3000, 1500);
        QCOMPARE(menu.size(), 1);
        // The signal carries the global position of the click, ready for placing a menu.
        QCOMPARE(menu.first().first().toPoint(), s.plot->mapToGlobal(s.pixels(3000, 1500)));
        s.clickPlot(Qt::MiddleButton);
        QCOMPARE(menu.size(), 1);
        QVERIFY(!s.readout->readoutFollowsPointer());
        QVERIFY(s.box()->isVisible());
    }

    void boxOnlyShows()
    {
        ReadoutScene s;
        s.entries[32] = {85, 71, 852, 10};
        s.moveTo(30, 3000);
        QSignalSpy menu(s.readout.get(), &ChannelReadout::displayMenuRequested);
        QApplication::clipboard()->setText(QStringLiteral("pasted"));

        QCOMPARE(s.box()->focusPolicy(), Qt::NoFocus);
        // Focus is forced despite the policy, so that the keys and the paste below really reach
        // the box and have to be refused there.
        s.box()->setFocus();
        QTest::keyClicks(s.box(), QStringLiteral("typed"));
        QTest::keyClick(s.box(), Qt::Key_V, Qt::ControlModifier);
        s.clickBox(Qt::MiddleButton);
        s.clickBox(Qt::RightButton);
        QTest::mouseDClick(s.box()->viewport(), Qt::LeftButton, Qt::NoModifier, {5, 5});
        // The double click begins with a left click, which hides the box, so it is shown again for
        // the wheel event.
        s.box()->show();
        QWheelEvent wheel(QPointF(5, 5), s.box()->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s.box()->viewport(), &wheel);

        QCOMPARE(s.box()->toPlainText(),
                 QString(Step32Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(s.box()->verticalScrollBar()->value(), 0);
        QVERIFY(menu.isEmpty());
        QVERIFY(!s.readout->readoutFollowsPointer());

        // A click on the box hides it and leaves following as it was.
        s.clickBox(Qt::LeftButton);
        QVERIFY(s.box()->isHidden());
        QVERIFY(!s.readout->readoutFollowsPointer());
    }

    void textIsRewrittenWhileTheBoxIsHidden()
    {
        ReadoutScene s;
        s.clickBox(Qt::LeftButton);
        s.entries[32] = {85, 71, 852, 10};
        s.moveTo(30, 3000);
        QVERIFY(s.box()->isHidden());
        QCOMPARE(s.readout->text(), Step32Text);
    }

    // The main window destroys its controls before the readout.
    void controlsMayGoBeforeTheReadout()
    {
        ReadoutScene s;
        s.moveTo(300, 3000);
        // The box is a child of the plot and goes with it. From here on box() and marker() of the
        // scene point at destroyed widgets and must not be used.
        delete s.plot;
        delete s.controls.levelMarker;
        QWidget later(&s.window);
        later.show();
        // A click elsewhere in the window must not make the readout touch the controls that are
        // gone.
        QTest::mouseClick(&later, Qt::LeftButton);
        s.readout.reset();
    }

    // Every line shows whole, the last clear of the lower border.
    void linesFitInsideTheBox_data()
    {
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<double>("pointSize");

        // Twips per pixel is 1440 over the dpi: 15 at 96, 12 at 120 and 10 at 144.
        QTest::newRow("96 dpi, 8 points") << 15.0 << 8.0;
        QTest::newRow("120 dpi, 8 points") << 12.0 << 8.0;
        QTest::newRow("96 dpi, 12 points") << 15.0 << 12.0;
        QTest::newRow("144 dpi, 16 points") << 10.0 << 16.0;
    }
    void linesFitInsideTheBox()
    {
        QFETCH(double, twipsPerPixel);
        QFETCH(double, pointSize);
        ReadoutScene s(twipsPerPixel, pointSize);
        s.gate = {true, 2, 1};
        for (SpectrumEntry &entry : s.entries)
            entry = {199, 199, 1999, 10};
        s.geometry.LowBandSteps = 32;
        // 9600 / 193 is 49 in whole twips. The pointer goes to 191 * 49 + 5 = 9364, in column 191,
        // which is step 191 with LowBandSteps at 32.
        s.geometry.StepWidth = PlotWidth / 193;
        s.moveTo(191 * s.geometry.StepWidth + 5, 3000);
        QCOMPARE(s.readout->text(),
                 QStringLiteral("Freq: 934.0 mHz\r\nLast: -199\r\nPeak: -199\r\nAve: -199.9"));
        // The cursor rectangles are measured once the window is exposed and its layout is done.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));

        const QWidget *viewport = s.box()->viewport();
        QTextCursor cursor(s.box()->document());
        cursor.movePosition(QTextCursor::End);
        const QRect lastLine = s.box()->cursorRect(cursor);
        QVERIFY2(
            lastLine.bottom() < viewport->height() - 1,
            qPrintable(
                QStringLiteral("last line ends at %1 of %2").arg(lastLine.bottom()).arg(viewport->height())));
        cursor.movePosition(QTextCursor::Start);
        QCOMPARE(s.box()->cursorRect(cursor).top() >= 0, true);
        // Each line of the text is a block of its own, so the end of each of the four blocks is
        // checked against the viewport's width.
        for (int line = 0; line < 4; ++line) {
            cursor.movePosition(QTextCursor::EndOfBlock);
            QVERIFY2(s.box()->cursorRect(cursor).right() < viewport->width(),
                     qPrintable(cursor.block().text()));
            cursor.movePosition(QTextCursor::NextBlock);
        }
        // However much the box has grown for the font, it stays parked by its right edge.
        QCOMPARE(s.boxRect().right(), PlotWidth - 60);
    }
};

QTEST_MAIN(ChannelReadoutTest)
#include "ChannelReadoutTest.moc"
