#pragma once

#include <QObject>
#include <QString>

class MessageService;
class QWidget;
class RecordingExportJob;
struct RecordingExportResult;

// "Export Recording...": the open recording's CSV, waterfall picture and
// occupancy table, written beside it in the data directory by a job off
// the user-interface thread. Its notices say how far it has come, for the
// banner to show; the window stays usable, a scan included.
class RecordingExporter : public QObject {
    Q_OBJECT
public:
    RecordingExporter(MessageService &messages, QWidget *messageParent, QObject *parent = nullptr);
    ~RecordingExporter() override;

    void exportRecording(const QString &recordingPath, const QString &dataDirectory);
    bool running() const;

signals:
    // A notice to show, one whose text changes where it stands, and the
    // end of the notice.
    void noticeShown(const QString &text);
    void noticeUpdated(const QString &text);
    void noticeHidden();

private:
    void onProgress(qint64 done, qint64 total);
    void onFinished(const RecordingExportResult &result);

    MessageService &m_messages;
    QWidget *m_messageParent;
    RecordingExportJob *m_job;
};
