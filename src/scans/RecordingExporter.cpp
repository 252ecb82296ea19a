/*
 * Starts an export job and turns its progress and its end into notices, or into a message when it
 * fails. The job's signals are connected once, in the constructor, so every export reports through
 * the same two slots.
 */
#include "RecordingExporter.h"

#include "platform/MessageService.h"
#include "recordings/RecordingExport.h"

#include <QFileInfo>

RecordingExporter::RecordingExporter(MessageService &messages, QWidget *messageParent, QObject *parent)
    : QObject(parent), m_messages(messages), m_messageParent(messageParent),
      m_job(new RecordingExportJob(this))
{
    connect(m_job, &RecordingExportJob::progressChanged, this, &RecordingExporter::onProgress);
    connect(m_job, &RecordingExportJob::finished, this, &RecordingExporter::onFinished);
}

RecordingExporter::~RecordingExporter() = default;

bool RecordingExporter::running() const
{
    return m_job->isRunning();
}

void RecordingExporter::exportRecording(const QString &recordingPath, const QString &dataDirectory)
{
    if (recordingPath.isEmpty() || !m_job->start(recordingPath, dataDirectory))
        return;
    emit noticeShown(QStringLiteral("Exporting %1").arg(QFileInfo(recordingPath).fileName()));
}

void RecordingExporter::onProgress(qint64 done, qint64 total)
{
    // A total of 0 has no percentage and would divide by zero. Multiplying first matters in whole
    // numbers: 37 of 50 gives 3700 / 50 = 74, while 37 / 50 alone is already 0.
    if (total > 0)
        emit noticeUpdated(QStringLiteral("Exporting ... %1 %").arg(done * 100 / total));
}

void RecordingExporter::onFinished(const RecordingExportResult &result)
{
    if (result.status != RecordingExportResult::Status::Done) {
        emit noticeHidden();
        // A cancelled export ends quietly, with its notice hidden and no message.
        if (result.status != RecordingExportResult::Status::Cancelled)
            m_messages.show(m_messageParent, {QStringLiteral("Filesystem Error"), result.error});
        return;
    }
    QStringList names;
    for (const QString &file : result.files)
        names << QFileInfo(file).fileName();
    emit noticeShown(QStringLiteral("Exported: ") + names.join(QStringLiteral(", ")));
}
