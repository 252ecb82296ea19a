#include "FuzzInput.h"

#include "recordings/Occupancy.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/ScanRecord.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

namespace {

QByteArray recordBytes(QByteArrayView file, qint64 number)
{
    return file.sliced((number - 1) * ScanRecord::Size, ScanRecord::Size).toByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The waterfall draws its labels with a font, which needs a GUI application.
    // It lives until the process ends: destroyed at exit, it would outlive what it needs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    return 0;
}

// One byte of export options (the waterfall's level field and time window, the occupancy
// threshold), then the bytes of a recording. Every record is read by number and in order, decoded,
// encoded again, and the whole recording goes through every export into memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t options = input.byte();
    QByteArray file = input.rest().toByteArray();
    QBuffer device(&file);
    FUZZ_CHECK(device.open(QIODevice::ReadOnly));

    RecordingReader reader;
    FUZZ_CHECK(reader.open(&device));
    const qint64 count = reader.recordCount();
    FUZZ_CHECK(count == file.size() / ScanRecord::Size);
    FUZZ_CHECK(reader.tailBytes() == file.size() % ScanRecord::Size);
    FUZZ_CHECK(!reader.readRecord(0) && !reader.readRecord(-1) && !reader.readRecord(count + 1));

    std::optional<WallClock> firstClock;
    for (qint64 number = 1; number <= count; ++number) {
        const std::optional<ScanRecord> record = reader.readRecord(number);
        FUZZ_CHECK(record.has_value());
        const QByteArray bytes = recordBytes(file, number);
        FUZZ_CHECK(encodeScanRecord(*record) == bytes);
        const std::optional<ScanRecord> decoded = decodeScanRecord(bytes);
        FUZZ_CHECK(decoded && encodeScanRecord(*decoded) == bytes);
        const std::optional<WallClock> clock = parseWallClock(record->PassTime);
        if (clock) {
            FUZZ_CHECK(clock->date().isValid() && clock->time().isValid());
            if (!firstClock)
                firstClock = clock;
        }
        parsePassTime(record->PassTime);
    }

    reader.rewind();
    ScanRecord record;
    qint64 inOrder = 0;
    while (reader.next(record)) {
        ++inOrder;
        FUZZ_CHECK(reader.position() == inOrder);
        FUZZ_CHECK(encodeScanRecord(record) == recordBytes(file, inOrder));
    }
    FUZZ_CHECK(inOrder == count && !reader.readFailed() && !reader.shrank());

    QByteArray csv, rtlPower, occupancyCsv;
    QBuffer csvDevice(&csv), rtlPowerDevice(&rtlPower), occupancyDevice(&occupancyCsv);
    for (QBuffer *out : {&csvDevice, &rtlPowerDevice, &occupancyDevice})
        FUZZ_CHECK(out->open(QIODevice::WriteOnly));

    WaterfallOptions waterfallOptions;
    waterfallOptions.field =
        std::array{LevelField::Last, LevelField::Peak, LevelField::Average, LevelField::Last}[options & 3];
    if (options & 4)
        waterfallOptions.from = firstClock;
    if (options & 8)
        waterfallOptions.to = firstClock;
    const double threshold = -120.0 + 7.0 * (options >> 4);

    CsvExport csvExport(&csvDevice);
    RtlPowerExport rtlPowerExport(&rtlPowerDevice);
    OccupancyExport occupancyExport(&occupancyDevice, threshold, OccupancyExport::Format::Csv);
    // The picture stays in memory: encoding it would only fuzz the PNG library, at a tenth of the pace.
    Waterfall waterfall(nullptr, waterfallOptions);
    const RunResult result =
        runRecording(reader, {&csvExport, &rtlPowerExport, &occupancyExport, &waterfall});
    FUZZ_CHECK(result.status == RunResult::Status::Done);
    FUZZ_CHECK(result.records == count);
    FUZZ_CHECK(csv.count("\r\n") == 1 + count * ScanRecord::StepCount);
    const QImage picture = waterfall.image();
    FUZZ_CHECK(!picture.isNull() && picture.size() == waterfall.layout().image);
    FUZZ_CHECK(waterfall.rowCount() <= Waterfall::MaxRows);
    const OccupancyReport occupancy = occupancyExport.report();
    FUZZ_CHECK(occupancy.passes == count);
    formatOccupancyTable(occupancy);
    return 0;
}
