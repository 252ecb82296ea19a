#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class ProgramTime;
class QTimer;
class ScanRecording;

// The recording on show is another program's working file, opened for
// reading only while that program records into it: every pass it adds is
// announced, and once that program has saved the scan under its dated name,
// the file is opened again by that name, so that what is shown, exported
// or kept from deletion is the file it names.
class RecordingGrowth : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 1000;

    RecordingGrowth(ScanRecording &recording, const ProgramTime &time, QObject *parent = nullptr);

    // A recording was opened for replay: followed when it is the working
    // file.
    void onRecordingOpened();

signals:
    void grew(int32_t records);
    void renamed(const QString &name);

private:
    void poll();
    void followRename();

    ScanRecording &m_recording;
    QTimer *m_poll;
    QString m_path;
    qint64 m_records = 0;
};
