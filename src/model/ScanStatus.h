#pragma once

#include <QObject>
#include <cstdint>

// The scan and the recording as the rest of the program sees them. Only the
// scans subsystem writes it.
class ScanStatus : public QObject {
    Q_OBJECT
public:
    explicit ScanStatus(QObject *parent = nullptr) : QObject(parent) {}

    // From the scan's start until its last pass has ended or it was aborted.
    bool active() const { return m_active; }
    void setActive(bool on)
    {
        if (on == m_active)
            return;
        m_active = on;
        emit activeChanged(on);
    }

    // The pass being collected: 1 during the first pass of a scan.
    int32_t passCount() const { return m_passCount; }
    void setPassCount(int32_t count) { m_passCount = count; }

    // Where the replay bar stands: its value is the pass shown, its maximum
    // the passes recorded.
    int32_t replayValue() const { return m_replayValue; }
    int32_t replayMaximum() const { return m_replayMaximum; }
    bool showingNewestPass() const { return m_replayValue >= m_replayMaximum; }
    void setReplayPosition(int32_t value, int32_t maximum)
    {
        m_replayValue = value;
        m_replayMaximum = maximum;
    }

    bool recordingOpen() const { return m_recordingOpen; }
    void setRecordingOpen(bool open) { m_recordingOpen = open; }

signals:
    void activeChanged(bool on);

private:
    bool m_active = false;
    int32_t m_passCount = 0;
    int32_t m_replayValue = 1;
    int32_t m_replayMaximum = 1;
    bool m_recordingOpen = false;
};
