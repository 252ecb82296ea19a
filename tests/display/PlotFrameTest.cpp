/*
 * Checks the main window's frame around the plot: grid lines and level labels, group boxes and
 * their boundaries, the status strip and the boxes tied to the spinners. Each test builds its own
 * window in a fresh temporary directory, changes a spinner, box or label text, and reads positions
 * and stored values back straight away, so the window has to finish its layout inside the change
 * signal. Qt Test runs a slot once per row of the slot of the same name ending in _data. Positions
 * are compared in twips; runs at 15 and 12 twips per pixel show which distances are fixed in twips
 * and which follow the pixel size.
 */
#include "TestWindow.h"
#include "recordings/ScanRecord.h"
#include "scans/Playback.h"
#include <QDir>
#include <QFile>

#include "display/FrequencyAxisMath.h"
#include "display/LevelScale.h"
#include "display/LevelScaleMath.h"
#include "display/PlotCanvas.h"
#include "model/Options.h"
#include "platform/AutoSizeLabel.h"
#include "platform/ColorReference.h"
#include "platform/UpDown.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// The call needs no TwipsLayout object, so one helper serves windows of either scale.
TwipsRect R(const QWidget *widget)
{
    return TwipsLayout::rect(widget);
}

// Shown children of a parent whose names start with one of the prefixes,
// from left to right.
template <typename W> QList<W *> shownInRow(QWidget *parent, const QStringList &prefixes)
{
    // Children come back in the order Qt holds them, which says nothing of their place on screen;
    // hence the sort below.
    QList<W *> found;
    for (W *child : parent->findChildren<W *>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) {
                // The prefix test keeps out other widgets of the same type that are direct
                // children of the window, such as the mode check boxes.
                return child->objectName().startsWith(p);
            }))
            found.append(child);
    // Sorting by left edge lets a caller use the index in the list as the place in the row.
    std::sort(found.begin(), found.end(), [](W *a, W *b) { return R(a).left < R(b).left; });
    return found;
}

}  // namespace

class PlotFrameTest : public QObject {
    Q_OBJECT
private slots:
    // Divisions are 5 dB each: -35 to -120 spans 85 dB and gives 17. The -100/-105 rows have a
    // single division, so there is no inner line at all and only the checks outside the loop do
    // any work.
    void levelScale_data()
    {
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("divisions");
        for (const double tpp : {15.0, 12.0}) {
            QTest::addRow("-100/-105 at %g", tpp) << tpp << -100 << -105 << 1;
            QTest::addRow("-35/-120 at %g", tpp) << tpp << -35 << -120 << 17;
            QTest::addRow("-40/-120 at %g", tpp) << tpp << -40 << -120 << 16;
        }
    }
    // Rebuilds the scale through the two limit spinners, then compares each inner line and its
    // label with positions worked out here from the plot height and the grid step.
    void levelScale()
    {
        QFETCH(double, twipsPerPixel);
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(int, divisions);
        LoadedWindow window(twipsPerPixel);
        const MainForm &f = window->form();
        f.lowerLevelSpin->setValue(lower);
        f.upperLevelSpin->setValue(upper);

        // Measured after both limits are set, so that lines and labels are compared with the plot
        // they were last built for.
        const TwipsRect plot = R(f.plot);
        const int step = levelGridStep(plot.height, divisions);
        // Text height depends on the font and on the twips per pixel, so it is computed for this
        // window rather than written as a number.
        const int labelHeight = TwipsLayout(twipsPerPixel, twipsPerPixel).textHeight(window->font());
        const QColor grayText = colorFromReference(SystemGrayText, window->palette());
        const std::vector<GridLine> &lines = f.plot->gridLines(PlotCanvas::GridLayer::LevelLines);
        // The plot's own top and bottom edges get no grid line, so 16 divisions make 15 lines.
        QCOMPARE(static_cast<int>(lines.size()), divisions - 1);
        // Line and label numbers start at 1 while the vector starts at 0. With an upper limit of
        // -40, label 1 reads -45 and label 15 reads -115.
        for (int i = 1; i < divisions; ++i) {
            const GridLine &line = lines[static_cast<size_t>(i - 1)];
            QCOMPARE(line.rect.top, step * i);
            // One pixel thick, in whole twips: 15 or 12.
            QCOMPARE(line.rect.height, roundHalfEven(twipsPerPixel));
            QCOMPARE(line.rect.left, 1);
            // Start-up builds the scale before the axis narrows the plot, so
            // the lines may run on past the plot's clipped right edge.
            QVERIFY(line.rect.right() >= plot.width - 1);
            // The fifth line is singled out in black, 25 dB below the upper limit: at -65 when the
            // scale starts at -40.
            QCOMPARE(line.color, i == 5 ? QColor(Qt::black) : grayText);

            const auto *label = window.find<QLabel>(QStringLiteral("lblDBM_%1").arg(i));
            QVERIFY(label);
            QVERIFY(!label->isHidden());
            QCOMPARE(label->text(), QString::number(upper - 5 * i));
            // Labels line up on their right edges, so numbers of two and three digits end at the
            // same distance from the plot.
            QCOMPARE(R(label).right(), plot.left - 90);
            QCOMPARE(R(label).height, labelHeight);
            // The label is centred on its line. Both sides are doubled to stay in whole numbers,
            // and the 1 allows for the half twip lost when an odd difference is halved.
            QVERIFY(std::abs(2 * R(label).top + labelHeight - 2 * (plot.top + step * i)) <= 1);
        }
        // A wider scale shown earlier must leave no label behind: at -100/-105 this looks for
        // label 1, which the start-up scale of -40 to -120 would have had. Label 0 is different:
        // it stays in the window, hidden.
        QVERIFY(!window.find<QLabel>(QStringLiteral("lblDBM_%1").arg(divisions)));
        QVERIFY(window.find<QLabel>(QStringLiteral("lblDBM_0"))->isHidden());
        QCOMPARE(R(window.find<QLabel>(QStringLiteral("lblDBM_0"))).height, labelHeight);

        // The pixel factor is derived from the value already rounded to float, in the same order
        // as here. A plot 4800 twips high over 80 dB would give 60 twips per dB, or 4 pixels at 15
        // twips per pixel.
        const float twipsPerDb = static_cast<float>(plot.height / double(upper - lower));
        QCOMPARE(window->plotGeometry().TwipsPerDb, twipsPerDb);
        QCOMPARE(window->plotGeometry().PixelsPerDb, static_cast<float>(twipsPerDb / twipsPerPixel));
    }

    // A recorded pass on show is drawn again on a new upper limit; a new
    // lower limit leaves the drawing as it was.
    void onlyTheUpperLimitRedrawsAReplayedPass_data()
    {
        QTest::addColumn<bool>("upperSpinner");
        QTest::addColumn<int>("redraws");
        QTest::newRow("upper") << true << 1;
        QTest::newRow("lower") << false << 0;
    }
    // Writes a two-pass recording, opens it for replay and counts how often the plot is cleared
    // when one limit moves by a single step.
    void onlyTheUpperLimitRedrawsAReplayedPass()
    {
        QFETCH(bool, upperSpinner);
        QFETCH(int, redraws);
        LoadedWindow window(15);
        // The recording goes into the window's data directory because it is opened below by its
        // bare file name.
        QFile recording(QDir(window->dataDirectory()).filePath(QStringLiteral("two.dat")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        for (int pass = 1; pass <= 2; ++pass) {
            ScanRecord record;
            record.PassNumber = pass;
            record.PassTime = "10-30-2009  16:48:49";
            record.LastLevels.fill(80);
            recording.write(encodeScanRecord(record));
        }
        // Closing flushes the buffered records to disk; without it the engine could read a short
        // file.
        recording.close();
        QVERIFY(window->engine().openSavedRecording(QStringLiteral("two.dat")));
        // The spy is attached after the recording is opened, so clearing done while opening is not
        // counted.
        QSignalSpy cleared(&window->playback(), &Playback::plotCleared);
        UpDown *spinner = upperSpinner ? window->form().upperLevelSpin : window->form().lowerLevelSpin;
        spinner->stepUp();
        QCOMPARE(cleared.count(), redraws);
        // The scale itself must still be there after either change, including the one that redraws
        // nothing.
        QVERIFY(window.find<QLabel>(QStringLiteral("lblDBM_1")));
    }

    // The level and attenuation spinners hold the number shown, but the frequency spinners hold a
    // position from a short list: position 1 of the lower one stands for 895.8, position 3 of the
    // upper one for 934.0.
    void spinnersWriteTheirBoxes_data()
    {
        QTest::addColumn<QString>("spinner");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("upper level") << "udULimit" << -45 << "txtULimit"
                                     << "-45";
        QTest::newRow("lower level") << "udLLimit" << -110 << "txtLLimit"
                                     << "-110";
        QTest::newRow("attenuation") << "udAtten" << 10 << "txtAtten"
                                     << "10";
        QTest::newRow("lower frequency") << "udFLLimit" << 1 << "txtFLLimit"
                                         << "895.8";
        QTest::newRow("upper frequency") << "udFULimit" << 3 << "txtFULimit"
                                         << "934.0";
    }
    void spinnersWriteTheirBoxes()
    {
        QFETCH(QString, spinner);
        QFETCH(int, value);
        QFETCH(QString, box);
        QFETCH(QString, text);
        LoadedWindow window(15);
        window.find<UpDown>(spinner)->setValue(value);
        QCOMPARE(window.find<QLineEdit>(box)->text(), text);
    }

    // No limit is changed before typing, so the expected texts are the start-up values.
    void displayOnlyBoxesUndoTyping_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        QTest::newRow("txtULimit") << "txtULimit"
                                   << "-40";
        QTest::newRow("txtLLimit") << "txtLLimit"
                                   << "-120";
        QTest::newRow("txtAtten") << "txtAtten"
                                  << "0";
        QTest::newRow("txtFLLimit") << "txtFLLimit"
                                    << "902.2";
        QTest::newRow("txtFULimit") << "txtFULimit"
                                    << "927.6";
    }
    // Tries both ways into a display-only box: focus must pass on to the plot, and keys sent to
    // the box regardless must leave its text unchanged.
    void displayOnlyBoxesUndoTyping()
    {
        QFETCH(QString, box);
        QFETCH(QString, shown);
        LoadedWindow window(15);
        window->show();
        // QApplication::focusWidget() reports a widget only while the application has an active
        // window, so the focus check has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *edit = window.find<QLineEdit>(box);
        edit->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), window->form().plot);
        // keyClicks delivers to the given widget even without focus, so this tests the box itself
        // and not just the focus rule. One digit and one letter are tried.
        QTest::keyClicks(edit, QStringLiteral("7x"));
        QCOMPARE(edit->text(), shown);
    }

    void stripPacksTextsFromTheLeft_data()
    {
        QTest::addColumn<double>("twipsPerPixel");
        QTest::newRow("15") << 15.0;
        QTest::newRow("12") << 12.0;
    }
    // Lengthens one text in the strip and checks that only what stands to its right in the packed
    // row moves, then checks the whole chain of gaps.
    void stripPacksTextsFromTheLeft()
    {
        QFETCH(double, twipsPerPixel);
        LoadedWindow window(twipsPerPixel);
        const MainForm &f = window->form();
        const TwipsLayout twips(twipsPerPixel, twipsPerPixel);
        // Gaps are as wide as a run of spaces in the window font, so they change with font and
        // scale.
        const int fourSpaces = twips.textWidth(window->font(), QStringLiteral("    "));
        const int threeSpaces = twips.textWidth(window->font(), QStringLiteral("   "));

        f.statusStrip.shownPassTime->setText(QStringLiteral("10:15:00"));
        f.statusStrip.passCount->setText(QStringLiteral("Count: 9"));
        // Taken before the count grows, for comparison afterwards.
        const TwipsRect status = R(f.statusStrip.status);
        const TwipsRect shownPassTime = R(f.statusStrip.shownPassTime);
        const int countWidth = R(f.statusStrip.passCount).width;
        const int elapsedLeft = R(f.statusStrip.elapsed).left;

        // One more digit widens the count. Setting the text is the only trigger; no layout call is
        // made here.
        f.statusStrip.passCount->setText(QStringLiteral("Count: 10"));
        const int growth = R(f.statusStrip.passCount).width - countWidth;
        QVERIFY(growth > 0);
        // The elapsed text follows the count and shifts by exactly its growth, while the status
        // text before it and the right-aligned pass time keep their places.
        QCOMPARE(R(f.statusStrip.elapsed).left, elapsedLeft + growth);
        QCOMPARE(R(f.statusStrip.status), status);
        QCOMPARE(R(f.statusStrip.shownPassTime), shownPassTime);

        QCOMPARE(R(f.statusStrip.clock).left, 60);
        QCOMPARE(R(f.statusStrip.clock).top, 1);
        // Each left edge is built on the right edge of the text before it: clock, status, count,
        // elapsed. The last gap is three spaces, the others four.
        QCOMPARE(R(f.statusStrip.status).left, R(f.statusStrip.clock).right() + fourSpaces);
        QCOMPARE(R(f.statusStrip.passCount).left, R(f.statusStrip.status).right() + fourSpaces);
        QCOMPARE(R(f.statusStrip.elapsed).left, R(f.statusStrip.passCount).right() + threeSpaces);
        for (const QWidget *label : {f.statusStrip.status, f.statusStrip.passCount, f.statusStrip.elapsed})
            QCOMPARE(R(label).top, 1);
        // The pass time is anchored to the strip's right end instead, and sits at 0 where the
        // packed texts sit at 1.
        QCOMPARE(R(f.statusStrip.shownPassTime).right(), R(f.statusStrip.strip).width - 60);
        QCOMPARE(R(f.statusStrip.shownPassTime).top, 0);
    }

    // The strip is packed again only when a text changes its width. The elapsed label is pushed
    // out of place by hand, so that any repacking shows.
    void stripStaysPutWhileWidthsStay()
    {
        LoadedWindow window(15);
        const MainForm &f = window->form();
        f.statusStrip.passCount->setText(QStringLiteral("Count: 10"));
        const int width = R(f.statusStrip.passCount).width;
        // 5000 is not a multiple of 15, so the position must be kept in twips: rounded to 333
        // pixels it would read back as 4995.
        const int movedAside = 5000;
        TwipsLayout(15, 15).move(f.statusStrip.elapsed, movedAside, 1);

        f.statusStrip.passCount->setText(QStringLiteral("Count: 12"));
        // Guards the next check, which means something only if the font draws "10" and "12"
        // equally wide.
        QCOMPARE(R(f.statusStrip.passCount).width, width);
        QCOMPARE(R(f.statusStrip.elapsed).left, movedAside);

        // A third digit does widen the count, so the label is pulled back from where it was
        // pushed.
        f.statusStrip.passCount->setText(QStringLiteral("Count: 100"));
        QVERIFY(R(f.statusStrip.elapsed).left < movedAside);
    }

    void stripAndScrollFrameFollowThePlot_data()
    {
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<int>("upperPosition");
        for (const double tpp : {15.0, 12.0})
            for (const int position : {1, 3})
                QTest::addRow("%g, upper %d", tpp, position) << tpp << position;
    }
    // Strip and replay frame take their left edge and width from the plot, so both upper positions
    // are tried to give plots of different widths.
    void stripAndScrollFrameFollowThePlot()
    {
        QFETCH(double, twipsPerPixel);
        QFETCH(int, upperPosition);
        LoadedWindow window(twipsPerPixel);
        const MainForm &f = window->form();
        f.statusStrip.shownPassTime->setText(QStringLiteral("10:15:00"));
        f.upperFrequencySpin->setValue(upperPosition);
        const int px = roundHalfEven(twipsPerPixel);

        const TwipsRect plot = R(f.plot);
        const TwipsRect strip = R(f.statusStrip.strip);
        // The strip starts one pixel above the plot's bottom, and the replay frame one pixel above
        // the strip's, so neighbouring borders share a pixel row.
        QCOMPARE(strip,
                 (TwipsRect{plot.left, plot.bottom() - px, plot.width, R(f.statusStrip.clock).height + 60}));
        // The frame's height is 270 twips plus three pixels: 315 at 15 twips per pixel, 306 at 12.
        QCOMPARE(R(f.statusStrip.replayBarFrame),
                 (TwipsRect{plot.left, strip.bottom() - px, plot.width, 270 + 3 * px}));
        QCOMPARE(R(f.statusStrip.shownPassTime).right(), plot.width - 60);
    }

    // Lower positions 1, 2 and 3 stand for 895.8, 899.0 and 902.2, upper ones for 927.6, 930.8 and
    // 934.0. More columns make narrower ones: 128 of 84 twips are 10752 wide, 193 of 55 are 10615.
    // There is one boundary fewer than boxes; the single column past twelve full groups of 16 in
    // 193 gets none.
    void channelGroups_data()
    {
        QTest::addColumn<double>("twipsPerPixel");
        QTest::addColumn<int>("lowerPosition");
        QTest::addColumn<int>("upperPosition");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("stepWidth");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("boundaries");

        const QStringList groups{"Grp 1", "Grp 2", "Grp 3", "Grp 4", "Grp 5", "Grp 6", "Grp 7", "Grp 8"};
        QTest::newRow("defaults at 15") << 15.0 << 3 << 1 << 128 << 84 << groups << 7;
        QTest::newRow("defaults at 12") << 12.0 << 3 << 1 << 128 << 65 << groups << 7;
        QTest::newRow("whole band at 15")
            << 15.0 << 1 << 3 << 193 << 55
            << QStringList{"Lo 1", "Lo 2"} + groups + QStringList{"Hi 1", "Hi 2"} << 11;
        QTest::newRow("whole band at 12")
            << 12.0 << 1 << 3 << 193 << 43
            << QStringList{"Lo 1", "Lo 2"} + groups + QStringList{"Hi 1", "Hi 2"} << 11;
        QTest::newRow("899.0-930.8 at 15")
            << 15.0 << 2 << 2 << 161 << 66 << QStringList{"Lo 2"} + groups + QStringList{"Hi 1"} << 9;
    }
    // Sets both ends of the band, then checks that column width, plot width, group boxes and
    // boundary lines all agree with one another.
    void channelGroups()
    {
        QFETCH(double, twipsPerPixel);
        QFETCH(int, lowerPosition);
        QFETCH(int, upperPosition);
        QFETCH(int, columns);
        QFETCH(int, stepWidth);
        QFETCH(QStringList, boxes);
        QFETCH(int, boundaries);
        LoadedWindow window(twipsPerPixel);
        const MainForm &f = window->form();
        f.lowerFrequencySpin->setValue(lowerPosition);
        f.upperFrequencySpin->setValue(upperPosition);
        const int px = roundHalfEven(twipsPerPixel);

        const PlotGeometry &geometry = window->plotGeometry();
        const TwipsRect plot = R(f.plot);
        QCOMPARE(columnCount(window->options().freqLowTenths(), window->options().freqHighTenths()), columns);
        QCOMPARE(geometry.StepWidth, stepWidth);
        QCOMPARE(geometry.GroupWidth, 16 * stepWidth);
        QCOMPARE(geometry.BarGap, int16_t{2});
        QCOMPARE(plot.width, columns * stepWidth);
        // The plot must leave at least 120 twips free at the window's right side.
        QVERIFY(plot.right() <= R(window.get()).width - 120);

        const QList<QCheckBox *> shownBoxes =
            shownInRow<QCheckBox>(window.get(), {QStringLiteral("chkChGroup_"), QStringLiteral("chkLB")});
        QStringList captions;
        // k is the place in the row, not the number in the box's name, so a missing or extra box
        // shifts the expected position of those after it. Low band boxes stand exactly on the
        // group's edge, the others one pixel to the right.
        for (int k = 0; k < shownBoxes.size(); ++k) {
            const QCheckBox *box = shownBoxes[k];
            captions << box->text();
            const bool lowBand = box->objectName().startsWith(QStringLiteral("chkLB"));
            QCOMPARE(R(box).left, plot.left + k * geometry.GroupWidth + (lowBand ? 0 : px));
            QCOMPARE(R(box).top, 60);
        }
        // Comparing the whole list catches wrong order and surplus boxes as well as wrong
        // captions.
        QCOMPARE(captions, boxes);
        for (int i = 0; i <= lastGroupIndex(window->options().freqHighTenths()); ++i)
            QCOMPARE(window.find<QCheckBox>(QStringLiteral("chkChGroup_%1").arg(i))->toolTip(),
                     groupToolTip(i));

        const std::vector<GridLine> &lines = f.plot->gridLines(PlotCanvas::GridLayer::GroupBoundaries);
        QCOMPARE(static_cast<int>(lines.size()), boundaries);
        // A boundary is the last pixel column of its group: with 84-twip columns a group is 1344
        // wide, so the first line at 15 twips per pixel starts at 1329.
        for (int k = 0; k < boundaries; ++k)
            QCOMPARE(lines[static_cast<size_t>(k)].rect,
                     (TwipsRect{(k + 1) * geometry.GroupWidth - px, 0, px, plot.height}));

        QCOMPARE(R(f.readout.box).right(), plot.width - 60);
    }

    // A low band box that comes into view is checked, and one that leaves is unchecked. One that
    // stays in view keeps the user's choice.
    void lowBandsFollowTheLowerLimit()
    {
        LoadedWindow window(15);
        const MainForm &f = window->form();
        struct Expected {
            int position;
            bool lo1Shown, lo1Checked, lo2Shown, lo2Checked;
        };
        f.lowerFrequencySpin->setValue(1);
        QVERIFY(!f.groupBoxes.lowBand1->isHidden() && f.groupBoxes.lowBand1->isChecked());
        QVERIFY(!f.groupBoxes.lowBand2->isHidden() && f.groupBoxes.lowBand2->isChecked());
        // Cleared by hand, to tell a kept state from a fresh one in the steps that follow.
        f.groupBoxes.lowBand2->setChecked(false);
        // The order matters. At position 2 the second box never left, so it stays cleared;
        // position 3 hides both; back at 1 both reappear checked, and the manual choice is gone.
        const Expected steps[] = {
            {2, false, false, true, false},
            {3, false, false, false, false},
            {1, true, true, true, true},
        };
        for (const Expected &step : steps) {
            f.lowerFrequencySpin->setValue(step.position);
            QCOMPARE(!f.groupBoxes.lowBand1->isHidden(), step.lo1Shown);
            QCOMPARE(f.groupBoxes.lowBand1->isChecked(), step.lo1Checked);
            QCOMPARE(!f.groupBoxes.lowBand2->isHidden(), step.lo2Shown);
            QCOMPARE(f.groupBoxes.lowBand2->isChecked(), step.lo2Checked);
        }
        f.lowerFrequencySpin->setValue(2);
        // With the first low band hidden, the second moves up to the plot's left edge.
        QCOMPARE(R(f.groupBoxes.lowBand2).left, R(f.plot).left);
    }

    // The order of clearing decides the result. In the first row box 0 goes last and has to stay
    // checked; in the second, box 1 can go because box 0 is still checked; in the third, box 7 is
    // the one left.
    void oneGroupStaysChecked_data()
    {
        QTest::addColumn<QList<int>>("cleared");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("only checked box cleared") << QList<int>{1, 2, 3, 4, 5, 6, 7, 0} << QList<int>{0};
        QTest::newRow("one of two cleared") << QList<int>{2, 3, 4, 5, 6, 7, 1} << QList<int>{0};
        QTest::newRow("last one left") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QList<int>{7};
    }
    void oneGroupStaysChecked()
    {
        QFETCH(QList<int>, cleared);
        QFETCH(QList<int>, checked);
        LoadedWindow window(15);
        const auto box = [&](int i) {
            return window.find<QCheckBox>(QStringLiteral("chkChGroup_%1").arg(i));
        };
        // setChecked emits toggled but not clicked, so the rule must hold for changes of state and
        // not just for mouse clicks.
        for (const int i : cleared)
            box(i)->setChecked(false);
        for (int i = 0; i <= 7; ++i)
            QCOMPARE(box(i)->isChecked(), checked.contains(i));
    }

    // Changing the upper frequency rebuilds the plot, which must also drop the readings gathered
    // so far.
    void rebuildStartsTheGroupsFromGrp1AndEmptiesTheSpectrum()
    {
        LoadedWindow window(15);
        const MainForm &f = window->form();
        window->readings().takeReading(40, -85, 0);
        // Proves that the reading arrived; otherwise the zeros expected below would hold even
        // without any clearing.
        QCOMPARE(window->spectrum().entry(40)->Count, 1);
        f.groupBoxes.firstGroup->setChecked(false);
        QVERIFY(!f.groupBoxes.firstGroup->isChecked());
        f.upperFrequencySpin->setValue(3);
        // Copied after the rebuild, so the checks look at the new state.
        const SpectrumEntry entry = *window->spectrum().entry(40);
        QCOMPARE(entry.Last, int16_t{0});
        QCOMPARE(entry.Peak, int16_t{0});
        QCOMPARE(entry.Sum, 0);
        QCOMPARE(entry.Count, 0);
        // The box for the highest group appears with the wider band and starts unchecked.
        QCOMPARE(window.find<QCheckBox>(QStringLiteral("chkChGroup_9"))->isChecked(), false);
    }

    // A click is written as the box's name followed by + to check it or - to clear it. Either box
    // can drive the other: clearing the spectrum box turns channel mode on, and clearing the
    // channel box turns the spectrum back on.
    void channelModeKeepsTheBoxesOpposite_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("spectrum");
        QTest::addColumn<bool>("channel");
        QTest::newRow("start") << QStringList{} << true << false;
        QTest::newRow("channel checked") << QStringList{"chkChannel+"} << false << true;
        QTest::newRow("spectrum cleared") << QStringList{"chkSpectrum-"} << false << true;
        QTest::newRow("channel, then spectrum")
            << QStringList{"chkChannel+", "chkSpectrum+"} << true << false;
        QTest::newRow("channel on and off") << QStringList{"chkChannel+", "chkChannel-"} << true << false;
    }
    void channelModeKeepsTheBoxesOpposite()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, spectrum);
        QFETCH(bool, channel);
        LoadedWindow window(15);
        const MainForm &f = window->form();
        for (const QString &click : clicks)
            window.find<QCheckBox>(click.chopped(1))->setChecked(click.endsWith(QLatin1Char('+')));
        QCOMPARE(f.spectrumModeBox->isChecked(), spectrum);
        QCOMPARE(f.channelModeBox->isChecked(), channel);
        // The channel number can be edited only in channel mode, so both its controls follow the
        // channel box.
        QCOMPARE(f.channelNumberSpin->isEnabled(), channel);
        QCOMPARE(f.channelNumberText->isEnabled(), channel);
    }

    // The step count is negative for downward steps: -2 makes the loop call stepDown twice, 0
    // leaves the scale as it started.
    void fifthGridLineIsABlackRowAcrossThePlot_data()
    {
        QTest::addColumn<int>("upperLimitSteps");
        QTest::newRow("as started") << 0;
        QTest::newRow("after an upper limit change") << -2;
    }
    void fifthGridLineIsABlackRowAcrossThePlot()
    {
        QFETCH(int, upperLimitSteps);
        LoadedWindow window(15);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i > upperLimitSteps; --i)
            window->form().upperLevelSpin->stepDown();
        PlotCanvas *plot = window->form().plot;
        // Grabbed after the steps, so the picture shows the rebuilt grid. Looking at pixels tests
        // the painting order, which the list of lines cannot show.
        const QImage picture = plot->grab().toImage();
        // Index 4 is the fifth line, since the list leaves out the plot's top edge.
        const GridLine &fifth = plot->gridLines(PlotCanvas::GridLayer::LevelLines).at(4);
        QCOMPARE(fifth.color, QColor(Qt::black));
        const int row = TwipsLayout(15, 15).pixelRect(fifth.rect).top();

        // Unbroken where the group boundary lines cross it, too.
        for (int x = 1; x < picture.width() - 1; ++x) {
            // Black here and not in the row above pins down the line's upper edge. The first and
            // last pixel columns are left out of the scan.
            QCOMPARE(picture.pixelColor(x, row), QColor(Qt::black));
            QVERIFY(picture.pixelColor(x, row - 1) != QColor(Qt::black));
        }
    }
};

// The windows under test need a QApplication, which QTEST_MAIN creates before it runs the slots.
QTEST_MAIN(PlotFrameTest)
#include "PlotFrameTest.moc"
