#pragma once

#include "analyzer/Traces.h"
#include "platform/BackgroundJob.h"
#include "recordings/RecordingRun.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// A saved recording to compare with, as its level statistics give it: per step the 90th
// percentile of its passes' last levels (the reference trace) and their maximum. The records'
// peak and average levels are running figures since a reset, so only the last levels count.
struct ReferenceTrace {
    static constexpr int Percentile = 90;

    QString path;
    qint64 passes = 0;
    StepLevels percentile{}, strongest{};  // 0 where the recording never measured the step
    QStringList warnings;                  // what the reading skipped
};

struct ReferenceLoad {
    QString path;
    std::optional<ReferenceTrace> reference;
    QString error;  // why there is none
};

Q_DECLARE_METATYPE(ReferenceLoad)

// Reads a recording whole into a reference, on the calling thread.
ReferenceLoad loadReference(const QString &path, const RunControl &control = {});

// Loads a reference on a thread of its own, as the window's recording is read, so a long
// recording keeps the window responsive; a new load or the loader's end cancels the one running.
class ReferenceLoader : public QObject {
    Q_OBJECT

public:
    explicit ReferenceLoader(QObject *parent = nullptr);

    void load(const QString &path);
    bool isLoading() const { return m_job.isRunning(); }

signals:
    void loaded(const ReferenceLoad &load);

private:
    BackgroundJob m_job;
};
