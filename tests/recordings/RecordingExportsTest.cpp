/*
 * Checks what each recording sink makes of known passes: CSV rows, lines of frequency ranges,
 * occupancy figures and a waterfall picture. Most tests encode records to bytes, read them back
 * through the recording reader and run one sink in memory, so encoding and decoding are covered on
 * the way. Text sinks are judged by the bytes they wrote, while the occupancy and waterfall sinks
 * can be given no device and queried after the run. Each test builds its own records, and the
 * tests share no state.
 */
#include "RecordingFixture.h"

#include "recordings/Occupancy.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QBuffer>
#include <QTest>

using namespace RecordingFixture;

namespace {

// Runs sinks over the records as a recording in memory.
RunResult runOver(const QList<ScanRecord> &records, const std::vector<RecordSink *> &sinks)
{
    // QBuffer keeps a pointer to this array and the reader a pointer to the buffer, so the order
    // of declaration matters: each must outlive what is declared after it. An empty list becomes a
    // recording of zero bytes.
    QByteArray bytes = encode(records);
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    RecordingReader reader;
    reader.open(&input);
    return runRecording(reader, sinks);
}

// What a sink wrote, together with the status and warnings of the run that fed it.
struct Exported {
    QByteArray text;
    RunResult run;
};

// Builds the sink on a memory buffer, with the options passed on after the device. The text is
// taken while the sink is still alive, so it has to have written everything by the end of the run;
// output held back for its destructor would be missing.
template <typename Sink, typename... Options>
Exported exportOf(const QList<ScanRecord> &records, Options... options)
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Sink sink(&output, options...);
    Exported exported;
    exported.run = runOver(records, {&sink});
    exported.text = output.data();
    return exported;
}

// Drops the empty piece after the final newline, so "a\r\nb\r\n" gives "a" and "b", and empty text
// gives an empty list. When CRLF is asked for, a line without its CR replaces the whole result
// with one explanatory entry, which makes the caller's comparison fail with the reason in view.
// For a plain newline, any CR is left in the line.
QList<QByteArray> lines(const QByteArray &text, const char *end)
{
    QList<QByteArray> list = text.split('\n');
    if (!list.isEmpty() && list.back().isEmpty())
        list.removeLast();
    if (QByteArray(end) == "\r\n") {
        for (QByteArray &line : list) {
            if (!line.endsWith('\r'))
                return {"line without CR: " + line};
            line.chop(1);
        }
    }
    return list;
}

// Two passes with one step of every kind, 10 dB of attenuation.
QList<ScanRecord> smallFixture()
{
    // A level byte is the reading in dBm without its minus sign: 85 means -85 dBm. Step 32 gets
    // three different values so that swapped columns would show, steps 33 and 34 hold the
    // group-off marker and zero, and step 35 has a last level out of range beside a valid peak and
    // average.
    ScanRecord first = pass(1, "10-30-2009  16:48:49", 95);
    first.Attenuation = 10;
    first.LastLevels[32] = 85;
    first.PeakLevels[32] = 80;
    first.AverageLevels[32] = 90;
    first.LastLevels[33] = first.PeakLevels[33] = first.AverageLevels[33] = GroupOffMarker;
    first.LastLevels[34] = first.PeakLevels[34] = first.AverageLevels[34] = 0;
    first.LastLevels[35] = 250;
    first.PeakLevels[35] = 70;
    first.AverageLevels[35] = 75;
    // Comes 31 seconds later, with a negative attenuation to check that the sign survives.
    ScanRecord second = pass(2, "10-30-2009  16:49:20", 100);
    second.Attenuation = -3;
    return {first, second};
}

}  // namespace

class RecordingExportsTest : public QObject {
    Q_OBJECT

private slots:
    void csvHasAHeaderAndOneRowPerPassAndStep()
    {
        const Exported csv = exportOf<CsvExport>(smallFixture());
        QCOMPARE(csv.run.status, RunResult::Status::Done);
        const QList<QByteArray> rows = lines(csv.text, "\r\n");
        // Unmeasured steps get a row too, so two passes give 384 rows below the header.
        QCOMPARE(rows.size(), 1 + 2 * 192);
        QCOMPARE(rows[0], QByteArray("pass,time,mhz,state,last_dbm,peak_dbm,average_dbm,attenuation"));
    }

    void csvRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArrayList>("fields");
        // Splitting keeps empty fields, so a missing level still holds its column.
        auto fields = [](const char *text) { return QByteArray(text).split(','); };
        // Row 0 is the header; step s of pass p is row (p - 1) * 192 + s + 1. Steps are 0.2 MHz
        // apart from 895.8, so step 32 is 895.8 + 6.4 = 902.2 MHz.
        QTest::newRow("outside the limits")
            << 1 << fields("1,2009-10-30T16:48:49,895.8,outside-limits,,,,10");
        QTest::newRow("measured, levels as dBm")
            << 1 + 32 << fields("1,2009-10-30T16:48:49,902.2,measured,-85,-80,-90,10");
        QTest::newRow("group off") << 1 + 33 << fields("1,2009-10-30T16:48:49,902.4,group-off,,,,10");
        QTest::newRow("zero byte") << 1 + 34 << fields("1,2009-10-30T16:48:49,902.6,invalid,,,,10");
        // The state follows the last level, which is invalid here and left blank, while the valid
        // peak and average are still printed.
        QTest::newRow("each level judged alone")
            << 1 + 35 << fields("1,2009-10-30T16:48:49,902.8,invalid,,-70,-75,10");
        QTest::newRow("last step of the first pass")
            << 192 << fields("1,2009-10-30T16:48:49,934.0,outside-limits,,,,10");
        QTest::newRow("second pass") << 192 + 1 + 159
                                     << fields("2,2009-10-30T16:49:20,927.6,measured,-100,-100,-100,-3");
    }

    void csvRows()
    {
        QFETCH(int, row);
        QFETCH(QByteArrayList, fields);
        const QLocale saved;
        // German writes a decimal comma, so a number formatted by locale would become "902,2" and
        // split into an extra field. The previous default is put back before the comparison, since
        // a failing QCOMPARE would return without doing so.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const Exported csv = exportOf<CsvExport>(smallFixture());
        QLocale::setDefault(saved);
        const QList<QByteArray> rows = lines(csv.text, "\r\n");
        QCOMPARE(rows[row].split(','), fields);
    }

    void csvQuotesAndDefusesTimesThatAreNoDate_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("cell");
        // Surrounding blanks are trimmed first; the comma then forces quotes around the cell, and
        // quotes inside it are doubled.
        QTest::newRow("comma and quote") << QByteArray("  a,\"b\"") << QByteArray("\"a,\"\"b\"\"\"");
        // The leading apostrophe makes a spreadsheet take the cell as text instead of evaluating
        // it.
        QTest::newRow("formula") << QByteArray("=1+2") << QByteArray("'=1+2");
        // A newline would break the row and an escape byte could steer a terminal, so both become
        // question marks.
        QTest::newRow("control bytes") << QByteArray("x\ny\x1b[2J") << QByteArray("x?y?[2J");
        // The stored byte 0xE9 is read as Latin-1 and written as the two-byte UTF-8 form.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QByteArray("caf\xc3\xa9");
        QTest::newRow("blank") << QByteArray(20, ' ') << QByteArray();
    }

    void csvQuotesAndDefusesTimesThatAreNoDate()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, cell);
        const Exported csv = exportOf<CsvExport>({pass(1, stored)});
        const QList<QByteArray> rows = lines(csv.text, "\r\n");
        // Still one header and 192 rows, even for the time that holds a newline.
        QCOMPARE(rows.size(), 193);
        QVERIFY2(rows[1].startsWith("1," + cell + ",895.8,"), rows[1].constData());
        // The warning counts passes, not rows: one pass with an unreadable time affects 192 rows
        // but is reported as 1.
        QVERIFY(csv.run.warnings.join('\n').contains(QLatin1String("1 passes have a time that is no date")));
    }

    void csvOfAnEmptyRecordingIsTheHeader()
    {
        const Exported csv = exportOf<CsvExport>({});
        // Compared as a whole, line ending included.
        QCOMPARE(csv.text, QByteArray(CsvExport::Header));
        QVERIFY(csv.run.warnings.isEmpty());
    }

    void rtlPowerLines()
    {
        QList<ScanRecord> records = smallFixture();
        records << pass(3, "not a date at all");
        // Isolated readings at both ends of the band. The bytes 1 and 199 count as measured,
        // unlike the 250 used in the small fixture.
        ScanRecord sparse = pass(4, "10-31-2009  00:00:01");
        sparse.LastLevels.fill(GroupOffMarker);
        sparse.LastLevels[0] = 120;
        sparse.LastLevels[190] = 1;
        sparse.LastLevels[191] = 199;
        records << sparse;
        const Exported rtl = exportOf<RtlPowerExport>(records);
        // The line helper does not look for CRs when asked for plain newlines, so their absence is
        // checked here.
        QVERIFY(!rtl.text.contains('\r'));
        const QList<QByteArray> rows = lines(rtl.text, "\n");
        // Each unbroken run of measured steps makes one line: two for pass 1, one for pass 2, none
        // for the undated pass 3 and two for pass 4.
        QCOMPARE(rows.size(), 5);

        // Pass 1: step 32 measured, 33-35 not (35's last level is out of range), 36-159 measured.
        QCOMPARE(rows[0], QByteArray("2009-10-30, 16:48:49, 902200000, 902400000, 200000, 1, -85.00"));
        const QByteArrayList second = rows[1].split(',');
        // Six leading fields, then one level for each of steps 36 to 159, which makes 124. The
        // upper frequency is one step width past the last step: 927.6 + 0.2 = 927.8 MHz. Splitting
        // at commas leaves the space before each value, hence the blanks in the expected levels.
        QCOMPARE(second.size(), 6 + 124);
        QCOMPARE(second.mid(0, 6),
                 QByteArray("2009-10-30, 16:48:49, 903000000, 927800000, 200000, 1").split(','));
        QCOMPARE(second[6], QByteArray(" -95.00"));
        QCOMPARE(second.back(), QByteArray(" -95.00"));
        // Pass 2: one run over the default span.
        QVERIFY(
            rows[2].startsWith("2009-10-30, 16:49:20, 902200000, 927800000, 200000, 1, -100.00, -100.00"));
        QCOMPARE(rows[2].count(','), 5 + 128);
        // Pass 3 is left out; pass 4 has two runs at the band's edges.
        QCOMPARE(rows[3], QByteArray("2009-10-31, 00:00:01, 895800000, 896000000, 200000, 1, -120.00"));
        QCOMPARE(rows[4],
                 QByteArray("2009-10-31, 00:00:01, 933800000, 934200000, 200000, 1, -1.00, -199.00"));
        QVERIFY(
            rtl.run.warnings.join('\n').contains(QLatin1String("1 passes left out: their time is no date")));
    }

    void rtlPowerOfAnEmptyRecordingIsEmpty()
    {
        const Exported rtl = exportOf<RtlPowerExport>({});
        QCOMPARE(rtl.run.status, RunResult::Status::Done);
        // Unlike the CSV, this format has no header, so no passes means no bytes.
        QVERIFY(rtl.text.isEmpty());
    }

    // Step 32 reads -100 ... -91 dBm over ten passes, step 33 -120 dBm except -50 dBm in pass 3,
    // step 34 only in pass 7 at -60 dBm; everything else is not measured.
    void occupancyFigures()
    {
        QList<ScanRecord> records;
        for (int n = 1; n <= 10; ++n) {
            ScanRecord record = pass(n, timeAfter(n));
            record.LastLevels.fill(GroupOffMarker);
            // The byte falls from 100 to 91 as n rises, so the signal grows stronger and pass 10
            // is its peak.
            record.LastLevels[32] = uint8_t(101 - n);
            record.LastLevels[33] = n == 3 ? 50 : 120;
            record.LastLevels[34] = n == 7 ? 60 : 0;
            record.PeakLevels.fill(5);  // only the last levels count
            records << record;
        }
        // Without a device nothing is written, and the figures are read from the sink itself. The
        // threshold of -95 dBm is inclusive: passes 6 to 10 reach it, and pass 6 does so exactly.
        OccupancyExport occupancy(nullptr, -95, OccupancyExport::Format::Csv);
        QCOMPARE(runOver(records, {&occupancy}).status, RunResult::Status::Done);
        const OccupancyReport report = occupancy.report();
        QCOMPARE(report.passes, 10);

        const OccupancyFigures &step32 = report.steps[32];
        QCOMPARE(step32.passesMeasured, 10);
        QCOMPARE(step32.passesAtOrAbove, 5);  // -95 ... -91
        QCOMPARE(step32.percentAtOrAbove(), 50.0);
        QCOMPARE(step32.maxDbm, std::optional<int>(-91));
        QCOMPARE(step32.medianDbm, std::optional<int>(-96));        // rank 5 of 10 from the weakest
        QCOMPARE(step32.percentile90Dbm, std::optional<int>(-92));  // rank 9 of 10
        QCOMPARE(step32.strongestTime, isoWallClock(*parseWallClock(timeAfter(10))));

        const OccupancyFigures &step33 = report.steps[33];
        QCOMPARE(step33.passesAtOrAbove, 1);
        QCOMPARE(step33.maxDbm, std::optional<int>(-50));
        QCOMPARE(step33.medianDbm, std::optional<int>(-120));
        // Nine of the ten readings are -120, so rank 9 is still -120; the single strong pass shows
        // in the maximum and not in the percentile.
        QCOMPARE(step33.percentile90Dbm, std::optional<int>(-120));
        QCOMPARE(step33.strongestTime, QByteArray("2009-10-30T16:48:52"));

        const OccupancyFigures &step34 = report.steps[34];
        // Zero bytes are left out of the ranking instead of counting as weak readings, so the one
        // reading is the median and the 90th percentile at once.
        QCOMPARE(step34.passesMeasured, 1);
        QCOMPARE(step34.medianDbm, std::optional<int>(-60));
        QCOMPARE(step34.percentile90Dbm, std::optional<int>(-60));

        QCOMPARE(report.steps[35].passesMeasured, 0);
        // Without a reading the figure is empty, not a number that could be taken for a level.
        QVERIFY(!report.steps[35].maxDbm);

        // Grp 1 in each pass is its strongest step: -100+n, but -50 in pass 3 and -60 in pass 7.
        const OccupancyFigures &group = report.groups[2];
        // From the weakest, the ten group readings are -100, -99, -97, -96, -95, -93, -92, -91,
        // -60 and -50. Rank 5 is -95, rank 9 is -60, and six of them reach the threshold.
        QCOMPARE(group.passesMeasured, 10);
        QCOMPARE(group.passesAtOrAbove, 6);
        QCOMPARE(group.maxDbm, std::optional<int>(-50));
        QCOMPARE(group.medianDbm, std::optional<int>(-95));
        QCOMPARE(group.percentile90Dbm, std::optional<int>(-60));
        QCOMPARE(report.groups[0].passesMeasured, 0);
    }

    void occupancyCsv()
    {
        // Filled in by hand, so the formatting is tested apart from the calculation. The
        // initialisers are passes measured, passes at or above, maximum, median, 90th percentile
        // and strongest time.
        OccupancyReport report;
        report.thresholdDbm = -90.5;
        report.passes = 4;
        report.groups[2] = {4, 1, -60, -95, -80, "2009-10-30T16:48:49"};
        report.steps[32] = {3, 2, -61, -70, -65, "01-02-2009,odd"};
        const QList<QByteArray> rows = lines(formatOccupancyCsv(report), "\r\n");
        QCOMPARE(rows.size(), 1 + 12 + 192);
        QCOMPARE(rows[0], QByteArray("kind,channel,low_mhz,high_mhz,passes_measured,threshold_dbm,"
                                     "percent_at_or_above,max_dbm,median_dbm,p90_dbm,strongest_time"));
        QCOMPARE(rows[1], QByteArray("group,Lo 1,895.8,898.8,0,-90.5,,,,,"));
        QCOMPARE(rows[3],
                 QByteArray("group,Grp 1,902.2,905.2,4,-90.5,25.00,-60,-95,-80,2009-10-30T16:48:49"));
        QCOMPARE(rows[12], QByteArray("group,Hi 2,931.0,934.0,0,-90.5,,,,,"));
        QCOMPARE(rows[13], QByteArray("step,895.8,895.8,895.8,0,-90.5,,,,,"));
        // The share is taken of the passes in which the step was measured, not of all passes: 2 of
        // 3 is 66.67, where 2 of 4 would be 50. The comma in the time forces quotes.
        QCOMPARE(rows[13 + 32],
                 QByteArray("step,902.2,902.2,902.2,3,-90.5,66.67,-61,-70,-65,\"01-02-2009,odd\""));
        QCOMPARE(rows.back(), QByteArray("step,934.0,934.0,934.0,0,-90.5,,,,,"));

        // The figures set above are still in the report; with no passes they are ignored and the
        // header stands alone.
        report.passes = 0;
        QCOMPARE(formatOccupancyCsv(report), QByteArray(OccupancyExport::CsvHeader));
    }

    void occupancyTable()
    {
        OccupancyReport report;
        report.passes = 4;
        report.groups[2] = {4, 1, -60, -95, -80, "2009-10-30T16:48:49"};
        const QList<QByteArray> rows = lines(formatOccupancyTable(report), "\n");
        QCOMPARE(rows[0], QByteArray("Occupancy from the last levels of 4 passes; threshold -90 dBm"));
        // simplified() collapses the padding between columns, so this checks the values and their
        // order but not the column widths. Missing figures appear as dashes, which keeps the
        // columns countable.
        const QByteArray grp1 = rows[3 + 2].simplified();
        QCOMPARE(grp1, QByteArray("Grp 1 902.2-905.2 4 25.00 -60 -95 -80 2009-10-30T16:48:49"));
        QCOMPARE(rows[3].simplified(), QByteArray("Lo 1 895.8-898.8 0 - - - - -"));
        QCOMPARE(rows.size(), 2 + 13 + 1 + 193);
    }

    void waterfallColoursAStrongAndAnUnmeasuredCell()
    {
        ScanRecord record = pass(1);
        record.LastLevels[100] = 40;   // -40 dBm: the top of the colour bar
        record.LastLevels[101] = 120;  // -120 dBm: its bottom
        record.LastLevels[102] = 30;   // stronger than the bar: its top colour
        record.LastLevels[103] = GroupOffMarker;
        record.LastLevels[104] = 0;
        // The peak is weak where the last level is strong, so drawing the wrong level by default
        // would show the bottom colour here.
        record.PeakLevels[100] = 120;
        Waterfall waterfall(nullptr, {});
        runOver({record, pass(2)}, {&waterfall});
        QCOMPARE(waterfall.rowCount(), 2);
        // Taken after the run, when the number of rows is settled.
        const WaterfallLayout layout = waterfall.layout();
        const QImage image = waterfall.image();
        QCOMPARE(image.size(), layout.image);
        auto pixel = [&](int row, int step) { return image.pixel(layout.cellCentre(row, step)); };

        const QColor strong = QColor::fromRgb(pixel(0, 100));
        QCOMPARE(strong.rgb(), WaterfallColours::level(-40));
        // Comparing with the palette function alone would pass for any palette, so rough colour
        // bounds pin the two ends to yellow and dark violet.
        QVERIFY2(strong.red() > 240 && strong.green() > 220 && strong.blue() < 60, "strong is yellow");
        const QColor weak = QColor::fromRgb(pixel(0, 101));
        QVERIFY2(weak.red() < 80 && weak.green() < 20 && weak.blue() > 70, "weak is dark violet");
        QCOMPARE(pixel(0, 102), WaterfallColours::level(-40));
        QCOMPARE(pixel(0, 0), WaterfallColours::NoReading);  // outside the limits
        QCOMPARE(pixel(0, 103), WaterfallColours::NoReading);
        QCOMPARE(pixel(0, 104), WaterfallColours::NoReading);
        QCOMPARE(pixel(1, 100), WaterfallColours::level(-90));
        // The whole cell, not only its centre.
        const QPoint centre = layout.cellCentre(0, 100);
        // Samples the first and the last pixel row of the cell, one pixel to either side of its
        // centre.
        QCOMPARE(image.pixel(centre.x() - 1, layout.data.top()), WaterfallColours::level(-40));
        QCOMPARE(image.pixel(centre.x() + 1, layout.data.top() + layout.rowHeight - 1),
                 WaterfallColours::level(-40));
    }

    void waterfallDrawsTheChosenLevels()
    {
        ScanRecord record = pass(1);
        record.LastLevels[50] = 100;
        record.PeakLevels[50] = 60;
        record.AverageLevels[50] = 110;
        // The three levels of one step differ, so each choice must produce its own colour.
        for (const auto &[field, dbm] : {std::pair{LevelField::Last, -100}, std::pair{LevelField::Peak, -60},
                                         std::pair{LevelField::Average, -110}}) {
            WaterfallOptions options;
            options.field = field;
            Waterfall waterfall(nullptr, options);
            runOver({record}, {&waterfall});
            QCOMPARE(waterfall.image().pixel(waterfall.layout().cellCentre(0, 50)),
                     WaterfallColours::level(dbm));
        }
    }

    void waterfallBinsLongRecordingsIntoBoundedRows()
    {
        Waterfall waterfall(nullptr, {});
        // Passes are handed straight to the sink with just their position set, which spares
        // encoding and reading a million records.
        PassContext context;
        ScanRecord quiet = pass(0, {}, 110);
        ScanRecord loud = quiet;
        loud.LastLevels[120] = 45;
        const qint64 passes = 1'000'000;
        for (context.position = 1; context.position <= passes; ++context.position)
            waterfall.add(context.position == 777'777 ? loud : quiet, context);
        QVERIFY(waterfall.rowCount() <= Waterfall::MaxRows);
        // More than half of the allowed rows must be in use, so the passes may not be merged more
        // coarsely than the limit requires.
        QVERIFY(waterfall.rowCount() > Waterfall::MaxRows / 2);
        QCOMPARE(waterfall.passesPerRow(), 1024);
        // Rounded up, so a partly filled last row counts: 1,000,000 passes at 1024 to a row give
        // 977 rows.
        QCOMPARE(waterfall.rowCount(), int((passes + 1023) / 1024));
        QCOMPARE(waterfall.passesDrawn(), passes);
        // The one loud pass keeps its colour in its row: the strongest reading of a row shows.
        const QImage image = waterfall.image();
        const WaterfallLayout layout = waterfall.layout();
        // Positions start at 1 and rows at 0, so the loud pass falls into row 777,776 / 1024 =
        // 759. The next row and the next step must keep the quiet colour.
        const int loudRow = int((777'777 - 1) / 1024);
        QCOMPARE(image.pixel(layout.cellCentre(loudRow, 120)), WaterfallColours::level(-45));
        QCOMPARE(image.pixel(layout.cellCentre(loudRow + 1, 120)), WaterfallColours::level(-110));
        QCOMPARE(image.pixel(layout.cellCentre(loudRow, 121)), WaterfallColours::level(-110));
    }

    void waterfallTimeRange()
    {
        QList<ScanRecord> records;
        // One pass a minute, each with its own level from -101 to -110 dBm, so the colour of a row
        // tells which pass it came from.
        for (int n = 1; n <= 10; ++n)
            records << pass(n, timeAfter(n * 60), uint8_t(100 + n));
        records << pass(11, "no date");
        WaterfallOptions options;
        // Both ends are inclusive: minutes 3 to 5 keep passes 3, 4 and 5, which become rows 0 to
        // 2.
        options.from = parseWallClock(timeAfter(3 * 60));
        options.to = parseWallClock(timeAfter(5 * 60));
        Waterfall waterfall(nullptr, options);
        const RunResult run = runOver(records, {&waterfall});
        QCOMPARE(waterfall.passesDrawn(), 3);
        const QImage image = waterfall.image();
        const WaterfallLayout layout = waterfall.layout();
        QCOMPARE(image.pixel(layout.cellCentre(0, 40)), WaterfallColours::level(-103));
        QCOMPARE(image.pixel(layout.cellCentre(2, 40)), WaterfallColours::level(-105));
        // Counts the pass whose time cannot be read; the seven dated passes outside the range are
        // left out without being counted here.
        QVERIFY(run.warnings.join('\n').contains(QLatin1String("1 passes left out of the time range")));
    }

    void waterfallOfNothingIsStillAPicture()
    {
        Waterfall waterfall(nullptr, {});
        const RunResult run = runOver({}, {&waterfall});
        QCOMPARE(run.status, RunResult::Status::Done);
        QCOMPARE(waterfall.rowCount(), 0);
        const QImage image = waterfall.image();
        QVERIFY(!image.isNull());
        // The data area still has a centre to sample with no rows in it, and it shows the colour
        // for no reading.
        QCOMPARE(image.pixel(waterfall.layout().data.center()), WaterfallColours::NoReading);
        QVERIFY(run.warnings.contains(QLatin1String("no passes to draw")));
    }

    void waterfallWritesAPng()
    {
        const Exported png = exportOf<Waterfall>({pass(1)}, WaterfallOptions());
        QCOMPARE(png.run.status, RunResult::Status::Done);
        QImage image;
        QVERIFY(image.loadFromData(png.text, "PNG"));
        Waterfall same(nullptr, {});
        runOver({pass(1)}, {&same});
        // Decoding a PNG may give another pixel format, and images of different formats do not
        // compare equal, so it is converted first.
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), same.image());
    }

    void writeFailureStopsTheRun()
    {
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        CsvExport csv(&readOnly);
        // The refused write makes Qt print this warning. Expecting it keeps the log quiet and also
        // fails the test if no write was attempted.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
        const RunResult run = runOver({pass(1), pass(2)}, {&csv});
        QCOMPARE(run.status, RunResult::Status::WriteFailed);
    }
};

// Painting the waterfall's images needs a GUI application object, which QTEST_MAIN creates when
// the test is built with Qt Gui.
QTEST_MAIN(RecordingExportsTest)
#include "RecordingExportsTest.moc"
