/*
 * Turns a saved recording into the levels the analyzer compares with: one run through the reader
 * fills the level statistics, and the percentile and maximum are taken from them at the end. A
 * failure leaves the reference unset and gives its reason in the error. ReferenceLoader runs the
 * same function as a background job and hands on its result, good or bad, by the loaded() signal.
 */
#include "analyzer/ReferenceTrace.h"

#include "recordings/LevelStatistics.h"
#include "recordings/RecordingReader.h"

ReferenceLoad loadReference(const QString &path, const RunControl &control)
{
    ReferenceLoad load;
    load.path = path;
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None) {
        load.error = reader.errorString();
        return load;
    }
    // The statistics take 330 kB: off the stack of a loading thread.
    const auto statistics = std::make_unique<LevelStatistics>();
    const RunResult run = runRecording(reader, {statistics.get()}, control);
    // A cancelled run counts as a failure too, so a recording read in part gives no reference.
    if (run.status != RunResult::Status::Done) {
        load.error = run.status == RunResult::Status::Cancelled ? QStringLiteral("cancelled") : run.error;
        return load;
    }
    if (statistics->passes() == 0) {
        load.error = QStringLiteral("it holds no whole pass");
        return load;
    }
    ReferenceTrace reference;
    reference.path = path;
    reference.passes = statistics->passes();
    reference.percentile = statistics->percentileLevels(ReferenceTrace::Percentile);
    reference.strongest = statistics->strongestLevels();
    reference.warnings = run.warnings;
    load.reference = reference;
    return load;
}

ReferenceLoader::ReferenceLoader(QObject *parent) : QObject(parent) {}

void ReferenceLoader::load(const QString &path)
{
    // The path is captured by value, since the job can outlast this call.
    m_job.start<ReferenceLoad>(
        [path](const BackgroundJob::Run &run) {
            return loadReference(path, RunControl{{}, run.cancel});
        },
        [this](const ReferenceLoad &load) { emit loaded(load); });
}
