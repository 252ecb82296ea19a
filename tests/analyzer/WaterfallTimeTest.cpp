/*
 * Checks which row the last so many minutes of a waterfall begin at, for dated and undated passes
 * and for rows that hold several passes.
 */
#include "AnalyzerFixture.h"

#include "analyzer/WaterfallTime.h"
#include "recordings/Waterfall.h"

#include <QTest>

namespace {

// Passes 15 s apart; `undated` ones carry no time.
Waterfall waterfallOf(int passes, bool undated = false)
{
    if (!undated)
        return AnalyzerFixture::variedWaterfall(passes);
    Waterfall waterfall(nullptr, {});
    // The position is given without a time, so no window of minutes can be measured and the
    // expected first row is 0.
    for (int n = 1; n <= passes; ++n)
        waterfall.add(AnalyzerFixture::variedPass(n), {n, std::nullopt});
    return waterfall;
}

}  // namespace

class WaterfallTimeTest : public QObject {
    Q_OBJECT

private slots:
    void theLastMinutesBeginAtTheFirstRowWithinThem_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("undated");
        QTest::addColumn<int>("firstRow");
        // Pass 40 came 600 s after pass 0 would have; five minutes before it, pass 20.
        QTest::newRow("the last five minutes") << 40 << 5 << false << 19;
        QTest::newRow("more than the recording") << 40 << 100 << false << 0;
        QTest::newRow("no window") << 40 << 0 << false << 0;
        // 60 s is four intervals of 15 s, so the window reaches from pass 40 back to pass 36,
        // which is row 35.
        QTest::newRow("a minute: the last five passes") << 40 << 1 << false << 35;
        QTest::newRow("passes with no time") << 40 << 5 << true << 0;
        // An hour is 240 passes, back to pass 2760. Row 689 holds 2757 to 2760, so a row counts as
        // soon as its last pass is within the window.
        QTest::newRow("rows of four passes") << 3000 << 60 << false << 750 - 61;
    }

    void theLastMinutesBeginAtTheFirstRowWithinThem()
    {
        QFETCH(int, passes);
        QFETCH(int, minutes);
        QFETCH(bool, undated);
        QFETCH(int, firstRow);
        QCOMPARE(firstRowWithin(waterfallOf(passes, undated), minutes), firstRow);
    }
};

QTEST_APPLESS_MAIN(WaterfallTimeTest)
#include "WaterfallTimeTest.moc"
