/*
 * Checks the plot's pure arithmetic on numbers alone: where frequency limits, columns, group
 * boxes, grid lines and level labels fall. Each slot is fed by the slot of the same name ending in
 * _data, which declares typed columns and adds rows; a QFETCH must repeat a column's name and type
 * exactly. The functions under test are free functions taking plain values, so no window is built
 * and no state passes from row to row. Lengths are in twips and frequencies are whole numbers of
 * tenths, so 9022 stands for the 902.2 shown in texts.
 */
#include "display/FrequencyAxisMath.h"
#include "display/LevelScaleMath.h"
#include "model/Bands.h"

#include <QTest>

class PlotArithmeticTest : public QObject {
    Q_OBJECT
private slots:
    // Boxes in a row: where they fit they stay put; one that would run
    // into its neighbour moves right, a gap clear; a row past its right
    // limit moves left from the end.
    void rowLefts_data()
    {
        QTest::addColumn<QList<int>>("wanted");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("all fit") << QList<int>{0, 100, 200} << QList<int>{90, 90, 90}
                                 << QList<int>{0, 100, 200};
        // Box 1 ends at 110, so with the gap of 10 the second moves from 100 to 120; that one ends
        // at 230, which pushes the third to 240.
        QTest::newRow("wider than their places")
            << QList<int>{0, 100, 200} << QList<int>{110, 110, 50} << QList<int>{0, 120, 240};
        // The last box would end at 350, past 335, so it moves to 235. The second must then end by
        // 225 and moves to 135; the first ends at 100 and can stay.
        QTest::newRow("past the right limit")
            << QList<int>{0, 150, 250} << QList<int>{100, 90, 100} << QList<int>{0, 135, 235};
    }
    void rowLefts()
    {
        QFETCH(QList<int>, wanted);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, lefts);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        const std::vector<int> placed =
            ::rowLefts({wanted.begin(), wanted.end()}, {widths.begin(), widths.end()}, 10, 335);
        QCOMPARE(QList<int>(placed.begin(), placed.end()), lefts);
    }

    void columnsForEveryLimitPair_data()
    {
        QTest::addColumn<int>("lowPosition");
        QTest::addColumn<int>("highPosition");
        QTest::addColumn<int>("columns");
        // Rows go by lower position and columns by upper position. The default pair, low 3 and
        // high 1, gives 128 columns, exactly eight groups of 16; the full range gives 193, twelve
        // groups of 16 and one column more.
        const int table[3][3] = {{161, 177, 193}, {145, 161, 177}, {128, 145, 161}};
        for (int low = 1; low <= 3; ++low)
            for (int high = 1; high <= 3; ++high)
                QTest::addRow("%d-%d", lowerLimitAt(low).tenths, upperLimitAt(high))
                    << low << high << table[low - 1][high - 1];
    }
    void columnsForEveryLimitPair()
    {
        QFETCH(int, lowPosition);
        QFETCH(int, highPosition);
        QFETCH(int, columns);
        QCOMPARE(columnCount(lowerLimitAt(lowPosition).tenths, upperLimitAt(highPosition)), columns);
    }

    void limitPositions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("lowTenths");
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("highTenths");
        // The low band steps count the 0.2 steps from the lower limit up to 902.2: (9022 - 8958) /
        // 2 = 32, then 16, then 0 when the plot starts at 902.2.
        QTest::newRow("1") << 1 << 8958 << 32 << 9276;
        QTest::newRow("2") << 2 << 8990 << 16 << 9308;
        QTest::newRow("3") << 3 << 9022 << 0 << 9340;
    }
    void limitPositions()
    {
        QFETCH(int, position);
        QFETCH(int, lowTenths);
        QFETCH(int, lowBandSteps);
        QFETCH(int, highTenths);
        QCOMPARE(lowerLimitAt(position).tenths, lowTenths);
        QCOMPARE(lowerLimitAt(position).lowBandSteps, lowBandSteps);
        QCOMPARE(upperLimitAt(position), highTenths);
    }

    void stepWidth_data()
    {
        QTest::addColumn<int>("plotWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("stepWidth");
        // Room left beside the plot in an 800 pixel window at 15 and at 12
        // twips per pixel.
        QTest::newRow("defaults at 15") << 10845 << 128 << 84;
        QTest::newRow("defaults at 12") << 8445 << 128 << 65;
        QTest::newRow("whole band at 15") << 10845 << 193 << 55;
        QTest::newRow("whole band at 12") << 8445 << 193 << 43;
        // 10816 / 128 is 84.5 and 11072 / 128 is 86.5, so these two rows fix what happens on an
        // exact half. The results are even both times, and 128 columns of 84 or 86 still fit in
        // the room given.
        QTest::newRow("half rounds down to even") << 10816 << 128 << 84;
        QTest::newRow("half rounds up to even") << 11072 << 128 << 86;
        // Negative room, as before the window has its size, still gives a step of 1, so code that
        // divides by the step or multiplies with it never meets zero or less.
        QTest::newRow("no room yet") << -120 << 128 << 1;
    }
    void stepWidth()
    {
        QFETCH(int, plotWidth);
        QFETCH(int, columns);
        QFETCH(int, stepWidth);
        QCOMPARE(stepWidthFor(plotWidth, columns), stepWidth);
    }

    void groups_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        // A group spans 16 channels 0.2 apart, both ends included: 902.2 to 905.2. The next
        // therefore starts at 905.4, not at 905.2.
        QTest::newRow("0") << 0 << "Grp 1"
                           << "902.2 mHz - 905.2 mHz";
        QTest::newRow("1") << 1 << "Grp 2"
                           << "905.4 mHz - 908.4 mHz";
        QTest::newRow("7") << 7 << "Grp 8"
                           << "924.6 mHz - 927.6 mHz";
        // From index 8 on, the caption changes to "Hi" and its numbering starts again at 1, while
        // the ranges run on without a break.
        QTest::newRow("8") << 8 << "Hi 1"
                           << "927.8 mHz - 930.8 mHz";
        QTest::newRow("9") << 9 << "Hi 2"
                           << "931.0 mHz - 934.0 mHz";
    }
    void groups()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        QCOMPARE(groupCaption(index), caption);
        QCOMPARE(groupToolTip(index), toolTip);
    }

    void lastGroup_data()
    {
        QTest::addColumn<int>("highTenths");
        QTest::addColumn<int>("last");
        // The limit is the top end of the last group's range: 927.6 closes index 7, 930.8 index 8
        // and 934.0 index 9, so the group holding the limit counts as shown.
        QTest::newRow("927.6") << 9276 << 7;
        QTest::newRow("930.8") << 9308 << 8;
        QTest::newRow("934.0") << 9340 << 9;
    }
    void lastGroup()
    {
        QFETCH(int, highTenths);
        QFETCH(int, last);
        QCOMPARE(lastGroupIndex(highTenths), last);
    }

    void levelScale_data()
    {
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("plotHeight");
        QTest::addColumn<int>("divisions");
        QTest::addColumn<int>("step");
        QTest::addColumn<float>("twipsPerDb");
        QTest::newRow("-100/-105") << -100 << -105 << 4800 << 1 << 4800 << 960.0F;
        // 85 dB in divisions of 5 dB gives 17, and 4800 / 17 = 282.35 is rounded to 282. The
        // factor per dB is not rounded to whole twips; the expected value is divided as double and
        // narrowed once.
        QTest::newRow("-35/-120") << -35 << -120 << 4800 << 17 << 282 << float(4800.0 / 85);
        QTest::newRow("-40/-120") << -40 << -120 << 4800 << 16 << 300 << 60.0F;
        // A span of 82 dB holds 16 whole divisions, the remainder being dropped, while the factor
        // per dB still uses all 82.
        QTest::newRow("not a multiple of 5") << -38 << -120 << 4800 << 16 << 300 << float(4800.0 / 82);
        // 4808 / 16 is 300.5, which goes to the even 300.
        QTest::newRow("step half to even") << -40 << -120 << 4808 << 16 << 300 << float(4808.0 / 80);
    }
    void levelScale()
    {
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(int, plotHeight);
        QFETCH(int, divisions);
        QFETCH(int, step);
        QFETCH(float, twipsPerDb);
        QCOMPARE(levelDivisions(upper, lower), divisions);
        QCOMPARE(levelGridStep(plotHeight, divisions), step);
        QCOMPARE(twipsPerDbFor(plotHeight, upper, lower), twipsPerDb);
    }

    void levelLabels_data()
    {
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("first below -40") << -40 << 1 << "-45";
        QTest::newRow("fifth below -40") << -40 << 5 << "-65";
        // A span of 17 divisions has its last inner line at number 16: -35 - 16 x 5 = -115.
        QTest::newRow("last below -35") << -35 << 16 << "-115";
        // Labels count down from the limit itself and are not moved to round values: -38 - 2 x 5 =
        // -48.
        QTest::newRow("not a multiple of 5") << -38 << 2 << "-48";
    }
    void levelLabels()
    {
        QFETCH(int, upper);
        QFETCH(int, line);
        QFETCH(QString, text);
        QCOMPARE(levelLabelText(upper, line), text);
    }

    void labelSitsLeftOfPlotCentredOnItsLine_data()
    {
        QTest::addColumn<int>("labelHeight");
        QTest::addColumn<int>("top");
        QTest::newRow("even height") << 240 << 375 + 300 - 120;
        // The line lies at 375 + 300 = 675; less half of 255 that is 547.5, rounded to the even
        // 548.
        QTest::newRow("odd height, half to even") << 255 << 548;
    }
    void labelSitsLeftOfPlotCentredOnItsLine()
    {
        QFETCH(int, labelHeight);
        QFETCH(int, top);
        const int plotLeft = 1035;
        const int labelWidth = 330;
        // The label's right edge is checked, 90 twips left of the plot, so a wider text grows to
        // the left.
        QCOMPARE(levelLabelLeft(plotLeft, labelWidth) + labelWidth, plotLeft - 90);
        QCOMPARE(levelLabelTop(375, 300, 1, labelHeight), top);
    }

    void boundaryLinesStandOnePixelLeftOfEachGroupEdge_data()
    {
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("lastGroup");
        QTest::addColumn<QList<int>>("groupEdges");
        // There is one line fewer than there are boxes, as none follows the last group. Each 16
        // low band steps put one more box, and so one more line, in front: 16 / 16 + 8 = 9 in the
        // next row.
        QTest::newRow("defaults: after Grp 1 ... Grp 7") << 0 << 7 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("899.0-930.8: after Lo 2, Grp 1 ... Grp 8")
            << 16 << 8 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("whole band: after Lo 1, Lo 2, Grp 1 ... Hi 1")
            << 32 << 9 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    }
    void boundaryLinesStandOnePixelLeftOfEachGroupEdge()
    {
        QFETCH(int, lowBandSteps);
        QFETCH(int, lastGroup);
        QFETCH(QList<int>, groupEdges);
        const int groupWidth = 16 * 84;
        const std::vector<TwipsRect> lines = boundaryLineRects(lowBandSteps, groupWidth, lastGroup, 4800, 15);
        // A failed QCOMPARE leaves the slot, so comparing the sizes first keeps the loop from
        // indexing past the expected edges.
        QCOMPARE(static_cast<qsizetype>(lines.size()), groupEdges.size());
        for (size_t i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i],
                     (TwipsRect{groupEdges[static_cast<qsizetype>(i)] * groupWidth - 15, 0, 15, 4800}));
    }

    void levelLinesRunAcrossThePlot_data()
    {
        QTest::addColumn<int>("divisions");
        QTest::addColumn<int>("lines");
        QTest::newRow("defaults") << 16 << 15;
        // One division has only the plot's own edges and no inner line, so the list must come back
        // empty.
        QTest::newRow("span of one division") << 1 << 0;
    }
    void levelLinesRunAcrossThePlot()
    {
        QFETCH(int, divisions);
        QFETCH(int, lines);
        const std::vector<TwipsRect> rects = levelLineRects(10752, 300, divisions, 15, 15);
        QCOMPARE(static_cast<int>(rects.size()), lines);
        // Line i is at index i - 1. It starts at 1 and is two twips narrower than the plot, 10752
        // - 2 = 10750, leaving one twip free at each end.
        for (size_t i = 0; i < rects.size(); ++i)
            QCOMPARE(rects[i], (TwipsRect{1, 300 * static_cast<int>(i + 1), 10750, 15}));
    }

    void pixelsPerDb()
    {
        QCOMPARE(pixelsPerDbFor(60.0F, 15.0), 4.0F);
        QCOMPARE(pixelsPerDbFor(60.0F, 12.0), 5.0F);
    }
};

// No application object is created, which is enough while the tested functions need neither
// widgets nor fonts.
QTEST_APPLESS_MAIN(PlotArithmeticTest)
#include "PlotArithmeticTest.moc"
