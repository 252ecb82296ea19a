/*
 * Checks that the CSV text of a trace table carries the whole table, in the exact form a
 * spreadsheet sees, and that malformed text is refused. One synthetic set of levels is turned into
 * tables, which go through traceCsv and back through parseTraceCsv to be compared with what went
 * in. Some of the expected text is also spelled out literally, so a change made to writer and
 * reader alike still shows. Channel power is summed a second time from the exported cells and
 * compared with channelPower on the raw levels.
 */
#include "analyzer/TraceCsv.h"
#include "analyzer/FrequencyView.h"

#include <QTest>

#include <cmath>

namespace {

using K = TraceColumn::Kind;

// Traces of the default span as a scan shows them: a floor with jitter, three carriers, one
// group off in the last trace.
struct Shown {
    // A level is the magnitude of a negative dBm figure: 58 stands for -58 dBm, and the smaller
    // number is the stronger signal.
    StepLevels last, peak, average, min, reference;
};

Shown shownFixture()
{
    Shown shown;
    for (StepLevels *levels : {&shown.last, &shown.peak, &shown.average, &shown.min, &shown.reference})
        levels->fill(OutsideLimitsMarker);
    for (int step = 32; step < 160; ++step) {
        // The jitter runs from 0 to 6, so the floor lies between 107 and 113; step 96 gives 480 %
        // 7 = 4 and so 111. The literal text in exportAsASpreadsheetSeesIt depends on this
        // formula.
        const auto floor = uint8_t(107 + (step * 5) % 7);
        shown.last[size_t(step)] = floor;
        shown.peak[size_t(step)] = uint8_t(floor - 3);
        shown.average[size_t(step)] = uint8_t(floor - 1);
        shown.min[size_t(step)] = uint8_t(floor + 2);
        shown.reference[size_t(step)] = uint8_t(floor - 2);
    }
    for (const auto &[step, level] : {std::pair{53, 72}, {96, 58}, {129, 80}}) {
        shown.last[size_t(step)] = uint8_t(level);
        shown.peak[size_t(step)] = uint8_t(level - 3);
    }
    // Only the last trace loses the group; peak, average, min and reference keep their levels at
    // these steps.
    for (int step = 64; step < 80; ++step)
        shown.last[size_t(step)] = GroupOffMarker;
    shown.reference[129] = 0;  // never measured in the reference
    return shown;
}

// Values only where the table has rows, as the export writes them.
ShownLevels within(ShownLevels values, StepRange range)
{
    // The text has rows for the range alone, so a value left outside it could not come back and
    // the comparison after parsing would fail.
    for (int step = 0; step < Band::StepCount; ++step) {
        if (!range.contains(step))
            values[size_t(step)].reset();
    }
    return values;
}

TraceTable tableOf(const Shown &shown, double offsetDb, StepRange range, const QList<K> &kinds)
{
    TraceTable table{offsetDb, range, {}};
    for (const K kind : kinds) {
        ShownLevels values;
        QString mode;
        switch (kind) {
        case K::Last: values = shownLevels(shown.last, offsetDb); break;
        case K::Peak:
            values = shownLevels(shown.peak, offsetDb);
            mode = QStringLiteral("max hold decaying 2 dB/s");
            break;
        case K::Average:
            values = shownLevels(shown.average, offsetDb);
            mode = QStringLiteral("exponential average over 8 passes");
            break;
        case K::Min: values = shownLevels(shown.min, offsetDb); break;
        case K::Reference:
            values = shownLevels(shown.reference, offsetDb);
            mode = QStringLiteral("90th percentile of 2009-10-30_16-48-49.dat");
            break;
        // An offset cancels in the difference of two levels, so none is passed: step 95 gives -113
        // - (-111) = -2 whatever the offset.
        case K::Difference: values = shownDifferences(shown.last, shown.reference); break;
        }
        table.columns.push_back({kind, mode, within(values, range)});
    }
    return table;
}

}  // namespace

Q_DECLARE_METATYPE(StepRange)

class TraceCsvTest : public QObject {
    Q_OBJECT

private slots:
    void exportReadsBackExactly_data()
    {
        QTest::addColumn<double>("offsetDb");
        QTest::addColumn<StepRange>("range");
        QTest::addColumn<QList<K>>("kinds");
        const QList<K> all{K::Last, K::Peak, K::Average, K::Min, K::Reference, K::Difference};
        QTest::newRow("every trace, no offset") << 0.0 << StepRange{32, 159} << all;
        QTest::newRow("cable loss of 2.5 dB") << 2.5 << StepRange{32, 159} << all;
        QTest::newRow("antenna gain of 3.25 dB") << -3.25 << StepRange{32, 159} << all;
        // 0.1 has no exact binary form, so the header must carry enough digits for the same double
        // to come back.
        QTest::newRow("an offset no decimal writes exactly") << 0.1 << StepRange{50, 60} << all;
        QTest::newRow("zoomed in") << 1.0 << StepRange{90, 100} << QList<K>{K::Last, K::Peak};
        QTest::newRow("the whole band, a step outside the limits")
            << 0.0 << StepRange{0, 191} << QList<K>{K::Last, K::Difference};
        QTest::newRow("one step") << 0.0 << StepRange{96, 96} << QList<K>{K::Average};
        // With no trace there are still two rows, and the range has to come back from their
        // frequencies.
        QTest::newRow("no trace shown") << 0.0 << StepRange{40, 41} << QList<K>{};
    }

    void exportReadsBackExactly()
    {
        QFETCH(double, offsetDb);
        QFETCH(StepRange, range);
        QFETCH(QList<K>, kinds);
        const TraceTable table = tableOf(shownFixture(), offsetDb, range, kinds);
        const QByteArray csv = traceCsv(table);
        QString error;
        const std::optional<TraceTable> read = parseTraceCsv(csv, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->levelOffsetDb, offsetDb);
        QCOMPARE(read->steps, range);
        QCOMPARE(read->columns.size(), table.columns.size());
        // A failed QCOMPARE returns from the function, so the size check above keeps this index
        // within both lists.
        for (size_t c = 0; c < table.columns.size(); ++c) {
            QCOMPARE(read->columns[c].kind, table.columns[c].kind);
            QCOMPARE(read->columns[c].mode, table.columns[c].mode);
            for (int step = 0; step < Band::StepCount; ++step)
                QCOMPARE(read->columns[c].values[size_t(step)], table.columns[c].values[size_t(step)]);
        }
        QVERIFY(*read == table);
        // The comment, the header and one row per step of the inclusive range each end in CRLF: 32
        // to 159 gives 2 + 128 = 130.
        QCOMPARE(csv.count("\r\n"), 2 + range.last - range.first + 1);
    }

    void exportAsASpreadsheetSeesIt()
    {
        Shown shown = shownFixture();
        TraceTable table = tableOf(shown, 2.5, {95, 97}, {K::Last, K::Peak, K::Reference, K::Difference});
        // Comma, semicolon, CR and LF would break the cells, the list of modes or the line, so
        // each becomes one space; CRLF therefore leaves two.
        table.columns[2].mode = QStringLiteral("90th percentile of survey,1;=cmd\r\nrest.dat");
        // Step 95 has floor 107 + 6 = 113, so last is -113 + 2.5 = -110.5 and the reference, 2
        // stronger, -108.5. Step 96 is a carrier at 58: last -55.5, and the difference is -58 -
        // (-109) = 51.
        QCOMPARE(traceCsv(table),
                 QByteArray("# SpectrumScope traces; level offset +2.5 dB; peak: max hold decaying 2 dB/s; "
                            "reference: 90th percentile of survey 1 =cmd  rest.dat\r\n"
                            "mhz,group,last_dbm,peak_dbm,reference_dbm,difference_db\r\n"
                            "914.8,Grp 4,-110.5,-107.5,-108.5,-2\r\n"
                            "915.0,Grp 5,-55.5,-52.5,-106.5,51\r\n"
                            "915.2,Grp 5,-106.5,-103.5,-104.5,-2\r\n"));
        table.levelOffsetDb = -3;
        // Step 70 lies in the group switched off in the last trace, so its row stays but the level
        // cell is empty.
        table.columns = {{K::Last, {}, within(shownLevels(shown.last, -3), {70, 70})}};
        table.steps = {70, 70};
        QCOMPARE(traceCsv(table), QByteArray("# SpectrumScope traces; level offset -3 dB\r\n"
                                             "mhz,group,last_dbm\r\n"
                                             "909.8,Grp 3,\r\n"));
    }

    void otherTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray head = "# SpectrumScope traces; level offset 0 dB\r\nmhz,group,last_dbm\r\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no rows") << head;
        QTest::newRow("another comment")
            << QByteArray("# traces\r\nmhz,group,last_dbm\r\n915.0,Grp 5,-55\r\n");
        QTest::newRow("an offset that is no number") << QByteArray(
            "# SpectrumScope traces; level offset x dB\r\nmhz,group,last_dbm\r\n915.0,Grp 5,-55\r\n");
        QTest::newRow("an unknown column")
            << QByteArray("# SpectrumScope traces; level offset 0 dB\r\nmhz,group,max_dbm\r\n"
                          "915.0,Grp 5,-55\r\n");
        QTest::newRow("a column twice")
            << QByteArray("# SpectrumScope traces; level offset 0 dB\r\n"
                          "mhz,group,last_dbm,last_dbm\r\n915.0,Grp 5,-55,-55\r\n");
        // Steps are 0.2 MHz apart, so 915.1 falls halfway between steps 96 and 97.
        QTest::newRow("a frequency that is no step") << head + "915.1,Grp 5,-55\r\n";
        // The row for 915.2 is missing; rows must follow each other step by step.
        QTest::newRow("a step left out") << head + "915.0,Grp 5,-55\r\n915.4,Grp 5,-55\r\n";
        QTest::newRow("the wrong group") << head + "915.0,Grp 4,-55\r\n";
        QTest::newRow("a cell too few") << head + "915.0,Grp 5\r\n";
        QTest::newRow("a cell that is no number") << head + "915.0,Grp 5,=cmd\r\n";
        // Qt's own conversion to double accepts "inf", so a check for a failed conversion alone
        // would let this through.
        QTest::newRow("an infinite level") << head + "915.0,Grp 5,inf\r\n";
        // The comment gives a mode for peak while the header has only the last trace.
        QTest::newRow("a mode of no shown trace") << QByteArray(
            "# SpectrumScope traces; level offset 0 dB; peak: max hold\r\nmhz,group,last_dbm\r\n"
            "915.0,Grp 5,-55\r\n");
    }

    void otherTextIsRefused()
    {
        QFETCH(QByteArray, text);
        QString error;
        // A refusal has two halves: no table, and a message that says why.
        QVERIFY(!parseTraceCsv(text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Channel power summed by hand from the exported last trace, as a user checks it in a
    // spreadsheet, against the analyzer's figure with the offset added.
    void channelPowerAgreesWithTheExport_data()
    {
        QTest::addColumn<StepRange>("range");
        QTest::addColumn<double>("offsetDb");
        // The argument of groupSteps is one above the number in the group's name: 2 is Grp 1, and
        // 4 is the group the fixture switches off.
        QTest::newRow("Grp 1") << groupSteps(2) << 0.0;
        QTest::newRow("Grp 2 with a carrier, cable loss") << groupSteps(3) << 2.5;
        QTest::newRow("Grp 3, switched off") << groupSteps(4) << 0.0;
        QTest::newRow("between two markers") << StepRange{90, 100} << -1.5;
        QTest::newRow("the span") << StepRange{32, 159} << 0.0;
    }

    void channelPowerAgreesWithTheExport()
    {
        QFETCH(StepRange, range);
        QFETCH(double, offsetDb);
        const Shown shown = shownFixture();
        // The whole band is exported whatever the range, so the rows have to be picked by
        // frequency below.
        const QByteArray csv = traceCsv(tableOf(shown, offsetDb, {0, 191}, {K::Last}));
        double milliwatts = 0;
        int steps = 0;
        // The first two lines are the comment and the header. Splitting at LF leaves a CR on each
        // line, which trimmed() takes off.
        for (const QByteArray &line : csv.split('\n').mid(2)) {
            const QList<QByteArray> cells = line.trimmed().split(',');
            // This passes over the empty piece after the final line end and the steps without a
            // level, which must not count as 0 dBm.
            if (cells.size() != 3 || cells[2].isEmpty())
                continue;
            const double mhz = cells[0].toDouble();
            // The 0.01 MHz absorbs rounding in the printed frequency and is far below the 0.2 MHz
            // between steps, so no neighbour gets in.
            if (mhz >= Zoom::stepMHz(range.first) - 0.01 && mhz <= Zoom::stepMHz(range.last) + 0.01) {
                // Powers add in milliwatts, not in dB: two steps at -50 dBm make about -47 dBm.
                milliwatts += std::pow(10.0, cells[2].toDouble() / 10.0);
                ++steps;
            }
        }
        const ChannelPower power = channelPower(shown.last, range);
        QCOMPARE(power.steps, steps);
        QCOMPARE(power.dbm.has_value(), steps > 0);
        // The offset on each cell multiplies the whole sum by one factor, so it equals the offset
        // added once to the raw figure. With no step measured there is no figure, and the
        // logarithm of 0 is not taken.
        if (power.dbm)
            QVERIFY(std::abs(*power.dbm + offsetDb - 10.0 * std::log10(milliwatts)) < 1e-9);
    }
};

// No application object is made, so what is tested here must work without one.
QTEST_APPLESS_MAIN(TraceCsvTest)
#include "TraceCsvTest.moc"
