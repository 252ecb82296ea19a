#pragma once

#include "recordings/RecordingReader.h"
#include "recordings/ScanRecord.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// What every consumer of a pass is told besides the record itself.
struct PassContext {
    qint64 position = 0;             // the record's number in the file, from 1
    std::optional<WallClock> clock;  // nullopt when the pass time is no date
};

// One output made from the passes of a recording, fed in file order.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // False when the output can no longer be written; the run then stops.
    virtual bool add(const ScanRecord &record, const PassContext &pass) = 0;
    virtual bool finish() = 0;
    virtual QString errorString() const = 0;
    virtual QStringList warnings() const { return {}; }
};

struct RunControl {
    // Called now and then with records done and records expected, on the running thread.
    std::function<void(qint64 done, qint64 total)> progress;
    const std::atomic<bool> *cancel = nullptr;
};

struct RunResult {
    enum class Status { Done, Cancelled, ReadFailed, WriteFailed };
    Status status = Status::Done;
    qint64 records = 0;
    QString error;
    QStringList warnings;  // about the recording, then from the sinks
};

// Reads the open recording once from its start and feeds every pass to every sink.
RunResult runRecording(RecordingReader &reader, const std::vector<RecordSink *> &sinks,
                       const RunControl &control = {});
