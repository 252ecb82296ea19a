#pragma once

#include <QObject>
#include <QString>

class MessageService;
class QWidget;
class RecordingExportJob;
class StatusBanner;
struct RecordingExportResult;

// "Export Recording...": the open recording's CSV, waterfall picture and
// occupancy table, written beside it in the data directory by a job off
// the user-interface thread. The banner shows how far it has come; the
// window stays usable, a scan included.
class RecordingExporter : public QObject {
    Q_OBJECT
public:
    RecordingExporter(StatusBanner &banner, MessageService &messages, QWidget *messageParent,
                      QObject *parent = nullptr);
    ~RecordingExporter() override;

    void exportRecording(const QString &recordingPath, const QString &dataDirectory);
    bool running() const;

private:
    void onProgress(qint64 done, qint64 total);
    void onFinished(const RecordingExportResult &result);

    StatusBanner &m_banner;
    MessageService &m_messages;
    QWidget *m_messageParent;
    RecordingExportJob *m_job;
};
