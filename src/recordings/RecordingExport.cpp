#include "recordings/RecordingExport.h"

#include "recordings/Occupancy.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

bool sameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

RecordingExportPaths recordingExportPaths(const QString &recordingPath, const QString &outputDirectory)
{
    const QDir dir(outputDirectory);
    const QString name = QFileInfo(recordingPath).completeBaseName();
    return {dir.filePath(name + QStringLiteral(".csv")),
            dir.filePath(name + QStringLiteral("-waterfall.png")),
            dir.filePath(name + QStringLiteral("-occupancy.csv"))};
}

RecordingExportResult exportRecording(const QString &recordingPath, const QString &outputDirectory,
                                      const RunControl &control)
{
    using Status = RecordingExportResult::Status;
    RecordingExportResult result;
    auto fail = [&](Status status, const QString &error) {
        result.status = status;
        result.error = error;
        return result;
    };

    // An empty directory would be the current one.
    if (outputDirectory.isEmpty())
        return fail(Status::OutputFailed, QStringLiteral("There is no data directory to export into."));
    RecordingReader reader;
    if (reader.open(recordingPath) != RecordingReader::OpenError::None)
        return fail(Status::InputFailed, QStringLiteral("%1: %2").arg(recordingPath, reader.errorString()));

    const RecordingExportPaths paths = recordingExportPaths(recordingPath, outputDirectory);
    const QStringList targets = {paths.csv, paths.waterfall, paths.occupancy};
    std::vector<std::unique_ptr<QSaveFile>> files;
    for (const QString &target : targets) {
        if (sameFile(target, recordingPath))
            return fail(Status::OutputFailed, QStringLiteral("%1: would replace the recording").arg(target));
        auto file = std::make_unique<QSaveFile>(target);
        if (!file->open(QIODevice::WriteOnly))
            return fail(Status::OutputFailed, QStringLiteral("%1: %2").arg(target, file->errorString()));
        files.push_back(std::move(file));
    }

    CsvExport csv(files[0].get());
    WaterfallOptions options;
    options.title = QFileInfo(recordingPath).fileName();
    Waterfall waterfall(files[1].get(), options);
    OccupancyExport occupancy(files[2].get(), DefaultOccupancyThresholdDbm, OccupancyExport::Format::Csv);
    const RunResult run = runRecording(reader, {&csv, &waterfall, &occupancy}, control);
    result.records = run.records;
    result.warnings = run.warnings;
    switch (run.status) {
    case RunResult::Status::Done: break;
    case RunResult::Status::Cancelled: return fail(Status::Cancelled, run.error);
    case RunResult::Status::ReadFailed:
        return fail(Status::InputFailed, QStringLiteral("%1: %2").arg(recordingPath, run.error));
    case RunResult::Status::WriteFailed: return fail(Status::OutputFailed, run.error);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            // The files committed before stay: they are complete, only the set is not.
            return fail(Status::OutputFailed,
                        QStringLiteral("%1: %2").arg(targets[qsizetype(i)], files[i]->errorString()));
        }
        result.files << targets[qsizetype(i)];
    }
    return result;
}

RecordingExportJob::RecordingExportJob(QObject *parent) : QObject(parent) {}

RecordingExportJob::~RecordingExportJob()
{
    if (m_thread) {
        m_cancel.store(true);
        m_thread->wait();
    }
}

bool RecordingExportJob::start(const QString &recordingPath, const QString &outputDirectory)
{
    if (m_thread)
        return false;
    m_cancel.store(false);
    m_thread.reset(QThread::create([this, recordingPath, outputDirectory] {
        qint64 lastPermille = -1;
        RunControl control;
        control.cancel = &m_cancel;
        control.progress = [this, &lastPermille](qint64 done, qint64 total) {
            const qint64 permille = total > 0 ? done * 1000 / total : 1000;
            if (permille == lastPermille)
                return;
            lastPermille = permille;
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progressChanged(done, total); }, Qt::QueuedConnection);
        };
        const RecordingExportResult result = exportRecording(recordingPath, outputDirectory, control);
        QMetaObject::invokeMethod(
            this, [this, result] { onThreadDone(result); }, Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}

void RecordingExportJob::cancel()
{
    m_cancel.store(true);
}

void RecordingExportJob::onThreadDone(const RecordingExportResult &result)
{
    m_thread->wait();
    m_thread.reset();
    emit finished(result);
}
