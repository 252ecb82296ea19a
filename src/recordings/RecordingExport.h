#pragma once

#include "platform/BackgroundJob.h"
#include "recordings/RecordingRun.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// The three files an export of a recording writes into a directory, named after the recording:
// "NAME.csv", "NAME-waterfall.png", "NAME-occupancy.csv".
// Both paths name one existing file: the same name, a symbolic or a hard link, another mount
// of its directory.
bool sameFile(const QString &a, const QString &b);

struct RecordingExportPaths {
    QString csv, waterfall, occupancy;
};
RecordingExportPaths recordingExportPaths(const QString &recordingPath, const QString &outputDirectory);

struct RecordingExportResult {
    enum class Status { Done, Cancelled, InputFailed, OutputFailed };
    Status status = Status::Done;
    QString error;         // for the user: what failed and where
    QStringList warnings;  // about the recording; the export was made all the same
    QStringList files;     // the files written, only when Done
    qint64 records = 0;
};
Q_DECLARE_METATYPE(RecordingExportResult)

// Writes the CSV, the waterfall PNG and the occupancy CSV of a recording in one reading of it.
// Each file goes to a temporary file that is renamed into place only once all three are
// complete, so a failure or a cancel leaves no partial file. Only a plain file already at one
// of the names is replaced: a symbolic link or anything else there is refused, before the
// files are opened and again before they take their names. Runs on the calling thread.
RecordingExportResult exportRecording(const QString &recordingPath, const QString &outputDirectory,
                                      const RunControl &control = {});

// Runs exportRecording on a thread of its own, so the window stays responsive, and reports
// progress (of an export that takes a while, as the pace has it) and the result as signals on
// the thread that owns the job. Destroyed while it runs, it cancels the export and waits.
class RecordingExportJob : public QObject {
    Q_OBJECT

public:
    explicit RecordingExportJob(QObject *parent = nullptr, ProgressPace pace = {});

    // False when an export is already running.
    bool start(const QString &recordingPath, const QString &outputDirectory);
    void cancel() { m_job.cancel(); }
    bool isRunning() const { return m_job.isRunning(); }

signals:
    void progressChanged(qint64 done, qint64 total);
    void finished(const RecordingExportResult &result);

private:
    BackgroundJob m_job;
};
