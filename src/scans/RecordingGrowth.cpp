/*
 * Watches a recording that another program is still writing. onRecordingOpened() starts a timer
 * only for the working file, and each poll compares the record count with the last one seen and
 * reports growth. Once the open file no longer goes by its path, polling stops and the directory
 * is searched for its new name.
 */
#include "RecordingGrowth.h"

#include "SaveNames.h"
#include "ScanRecording.h"
#include "platform/ProgramTime.h"

#include <QDir>
#include <QTimer>
#include <algorithm>
#include <climits>

RecordingGrowth::RecordingGrowth(ScanRecording &recording, const ProgramTime &time, QObject *parent)
    : QObject(parent), m_recording(recording),
      m_poll(time.createTimer(this, QStringLiteral("recordingGrowth"), PollMs))
{
    connect(m_poll, &QTimer::timeout, this, &RecordingGrowth::poll);
}

void RecordingGrowth::onRecordingOpened()
{
    m_poll->stop();
    if (m_recording.isWorking() || !m_recording.isOpenAs(m_recording.workingPath()))
        return;
    m_path = m_recording.openPath();
    m_records = m_recording.recordCount();
    m_poll->start();
}

void RecordingGrowth::poll()
{
    // Another recording opened, or a scan of this program started.
    if (m_recording.isWorking() || m_recording.openPath() != m_path) {
        m_poll->stop();
        return;
    }
    const qint64 records = m_recording.recordCount();
    // Only a higher count is reported, so quiet polls emit nothing.
    if (records > m_records) {
        m_records = records;
        emit grew(static_cast<int32_t>(std::min<qint64>(records, INT32_MAX)));
    }
    // Checked after the count, so passes added just before the rename are still reported.
    if (!m_recording.isOpenAs(m_path))
        followRename();
}

// Saved, the scan keeps its passes under a dated name in the same
// directory, and grows no more.
void RecordingGrowth::followRename()
{
    m_poll->stop();
    const QDir data(m_recording.dataDirectory());
    for (const QString &name : data.entryList({QStringLiteral("*") + SaveNames::Extension}, QDir::Files)) {
        const QString path = data.filePath(name);
        QString problem;
        // The open file is matched first, so other recordings are not opened. If reopening fails,
        // the search goes on.
        if (m_recording.isOpenAs(path) && m_recording.openForReplay(path, &problem)) {
            emit renamed(name);
            return;
        }
    }
}
