/*
 * Checks how a waterfall folds passes into rows, finds the row of a pass and colours its cells.
 * The expected rows are worked out again from AnalyzerFixture::variedPass, which must give the
 * same levels for the same number each time. Positions of passes count from 1, rows from 0.
 */
#include "AnalyzerFixture.h"

#include "recordings/Waterfall.h"

#include <QGuiApplication>
#include <QTest>

namespace {

Waterfall waterfallOf(int passes)
{
    return AnalyzerFixture::variedWaterfall(passes);
}

}  // namespace

class WaterfallRowsTest : public QObject {
    Q_OBJECT

private slots:
    void rowsMergeAsTheyRunOut_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("perRow");
        QTest::newRow("one pass") << 1 << 1 << 1;
        QTest::newRow("a row per pass") << 1024 << 1024 << 1;
        // One pass more than 1024 makes every row hold two: 512 full rows and one with pass 1025
        // alone. At 3000, two a row would still need 1500 rows, so it becomes four.
        QTest::newRow("two a row") << 1025 << 513 << 2;
        QTest::newRow("four a row") << 3000 << 750 << 4;
    }

    void rowsMergeAsTheyRunOut()
    {
        QFETCH(int, passes);
        QFETCH(int, rows);
        QFETCH(int, perRow);
        const Waterfall waterfall = waterfallOf(passes);
        QCOMPARE(waterfall.rowCount(), rows);
        QCOMPARE(waterfall.passesPerRow(), qint64(perRow));
        for (int r = 0; r < waterfall.rowCount(); ++r) {
            const Waterfall::Row &row = waterfall.row(r);
            QCOMPARE(row.firstPosition, qint64(r) * perRow + 1);
            // The last row may be short: with 1025 passes, row 512 starts at 1025 and would end at
            // 1026 without the limit.
            QCOMPARE(row.lastPosition, std::min<qint64>(row.firstPosition + perRow - 1, passes));
            // The strongest reading among the row's passes.
            for (const int step : {10, 53, 70, 96}) {
                uint8_t strongest = 0;
                for (qint64 n = row.firstPosition; n <= row.lastPosition; ++n) {
                    const uint8_t level = AnalyzerFixture::variedPass(int(n)).LastLevels[size_t(step)];
                    // The smaller magnitude is the stronger level, and 0 means none found yet, so
                    // it must not take part in the comparison.
                    if (stepState(level) == StepState::Measured && (strongest == 0 || level < strongest))
                        strongest = level;
                }
                QCOMPARE(row.strongest[size_t(step)], strongest);
            }
        }
    }

    void eachPassMapsToItsRow()
    {
        const Waterfall waterfall = waterfallOf(3000);
        QCOMPARE(waterfall.rowOfPosition(0), -1);
        QCOMPARE(waterfall.rowOfPosition(3001), -1);
        for (qint64 n = 1; n <= 3000; ++n) {
            const int r = waterfall.rowOfPosition(n);
            // A failed QVERIFY returns here, so row() is not asked for row -1.
            QVERIFY(r >= 0);
            QVERIFY(waterfall.row(r).firstPosition <= n && n <= waterfall.row(r).lastPosition);
        }
        QCOMPARE(waterfall.rowOfPosition(1), 0);
        // Row 749 holds passes 2997 to 3000.
        QCOMPARE(waterfall.rowOfPosition(3000), 749);
    }

    void cellColoursAreThoseOfTheReport()
    {
        const Waterfall waterfall = waterfallOf(40);
        const QImage image = waterfall.image();
        const WaterfallLayout layout = waterfall.layout();
        // Strides of 7 and 5 take samples over the whole picture, one pixel at the centre of a
        // cell.
        for (int r = 0; r < waterfall.rowCount(); r += 7) {
            for (int step = 0; step < Band::StepCount; step += 5) {
                const QPoint centre = layout.cellCentre(r, step);
                QCOMPARE(image.pixel(centre),
                         WaterfallColours::cell(waterfall.row(r).strongest[size_t(step)]));
            }
        }
        QCOMPARE(WaterfallColours::cell(0), WaterfallColours::NoReading);
        QCOMPARE(WaterfallColours::cell(OutsideLimitsMarker), WaterfallColours::NoReading);
        QCOMPARE(WaterfallColours::cell(250), WaterfallColours::NoReading);
        QCOMPARE(WaterfallColours::cell(120), WaterfallColours::level(-120));
        QCOMPARE(WaterfallColours::cell(40), WaterfallColours::level(-40));
        // Magnitude 1 is -1 dBm, stronger than the scale shows, and takes the colour of -40.
        QCOMPARE(WaterfallColours::cell(1), WaterfallColours::level(-40));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);  // the report's picture draws text
    WaterfallRowsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WaterfallRowsTest.moc"
