/*
 * Drives one sequential reading of a recording and passes each record, with its position and
 * parsed time, to the sinks in their given order. A cancel, a failed read or a sink that refuses a
 * record ends the run before any sink is finished. Oddities in the data do not stop it; they are
 * counted and turned into warnings at the end. The caller opens the reader beforehand and keeps
 * ownership of the sinks.
 */
#include "recordings/RecordingRun.h"

namespace {

// How many records go by between progress reports. The cancel flag is
// looked at before every record, so a cancelled run stops at the next one.
constexpr qint64 ReportEvery = 4096;

qint64 invalidLevelBytes(const ScanRecord &record)
{
    qint64 count = 0;
    for (const auto *levels : {&record.LastLevels, &record.AverageLevels, &record.PeakLevels})
        for (const uint8_t level : *levels)
            count += stepState(level) == StepState::Invalid ? 1 : 0;
    return count;
}

}  // namespace

RunResult runRecording(RecordingReader &reader, const std::vector<RecordSink *> &sinks,
                       const RunControl &control)
{
    RunResult result;
    reader.rewind();
    // Both sizes are taken before the first record, so the warnings below compare against the file
    // as it was at the start.
    const qint64 total = reader.expectedRecords();
    const qint64 tail = reader.tailBytes();

    qint64 undated = 0, renumbered = 0, invalidBytes = 0;
    // Warnings are gathered only after the sinks have finished, so a stopped run returns its
    // record count and error without them.
    auto stopWith = [&](RunResult::Status status, const QString &error) {
        result.status = status;
        result.error = error;
        return result;
    };
    auto reportProgress = [&] {
        if (control.progress)
            control.progress(result.records, total);
    };

    reportProgress();
    ScanRecord record;
    while (reader.next(record)) {
        if (control.cancel && control.cancel->load())
            return stopWith(RunResult::Status::Cancelled, QStringLiteral("cancelled"));
        PassContext pass;
        // next() has already advanced, so this is the 1-based number of the record in hand. A
        // third record that holds pass number 7 is counted as renumbered.
        pass.position = reader.position();
        pass.clock = parseWallClock(record.PassTime);
        undated += pass.clock ? 0 : 1;
        renumbered += record.PassNumber == pass.position ? 0 : 1;
        invalidBytes += invalidLevelBytes(record);
        for (RecordSink *sink : sinks) {
            if (!sink->add(record, pass))
                return stopWith(RunResult::Status::WriteFailed, sink->errorString());
        }
        // Counted once all sinks have taken the record, so a record that one of them refused is
        // not included.
        ++result.records;
        if (result.records % ReportEvery == 0)
            reportProgress();
    }
    // next() returns false at the end, after a failed read and after a shrink alike, so the cases
    // are told apart here. A shrunken file is no failure: the sinks finish with what was read.
    if (reader.readFailed())
        return stopWith(RunResult::Status::ReadFailed, reader.errorString());
    // Catches a cancel that came after the last check in the loop, before finish() makes the sinks
    // write their closing output.
    if (control.cancel && control.cancel->load())
        return stopWith(RunResult::Status::Cancelled, QStringLiteral("cancelled"));
    reportProgress();

    for (RecordSink *sink : sinks) {
        if (!sink->finish())
            return stopWith(RunResult::Status::WriteFailed, sink->errorString());
    }

    // A shrink hides the tail warning, because the tail was measured on the longer file.
    if (reader.shrank())
        result.warnings << QStringLiteral("the recording shrank while it was read: %1 of %2 records read")
                               .arg(result.records)
                               .arg(total);
    else if (tail > 0)
        result.warnings
            << QStringLiteral("%1 bytes past the last whole record (a damaged tail) were ignored").arg(tail);
    if (undated > 0)
        result.warnings << QStringLiteral("%1 passes have a time that is no date").arg(undated);
    if (renumbered > 0)
        result.warnings << QStringLiteral("%1 records hold a pass number other than their place in the file")
                               .arg(renumbered);
    if (invalidBytes > 0)
        result.warnings << QStringLiteral(
                               "%1 level bytes are out of range (0 or 202-255) and count as no reading")
                               .arg(invalidBytes);
    // Asked for after finish(), so warnings a sink raises there are included.
    for (RecordSink *sink : sinks)
        result.warnings << sink->warnings();
    return result;
}
