#pragma once

#include <QDateTime>
#include <QObject>
#include <cstdint>

// Where a scan is: none runs, one runs, or one ends at the end of its pass.
enum class ScanState { Idle, Scanning, Stopping };

// The scan and the recording as the rest of the program sees them. The scan
// controller writes the scan's part; the replay bar writes where it stands.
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
        const ScanState before = state();
        m_active = on;
        emit activeChanged(on);
        announceState(before);
    }

    // "Stop" was pressed: the scan ends when the running pass is complete.
    bool stopRequested() const { return m_stopRequested; }
    void setStopRequested(bool on)
    {
        if (on == m_stopRequested)
            return;
        const ScanState before = state();
        m_stopRequested = on;
        emit stopRequestedChanged(on);
        announceState(before);
    }

    ScanState state() const
    {
        return !m_active ? ScanState::Idle : m_stopRequested ? ScanState::Stopping : ScanState::Scanning;
    }

    // The pass being collected: 1 during the first pass of a scan.
    int32_t passCount() const { return m_passCount; }
    void setPassCount(int32_t count) { m_passCount = count; }

    // When the scan and the pass being collected began, local time.
    QDateTime startedAt() const { return m_startedAt; }
    QDateTime passStartedAt() const { return m_passStartedAt; }
    void setStartedAt(const QDateTime &time) { m_startedAt = m_passStartedAt = time; }
    void setPassStartedAt(const QDateTime &time) { m_passStartedAt = time; }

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
    void stopRequestedChanged(bool on);
    void stateChanged(ScanState state);

private:
    void announceState(ScanState before)
    {
        if (state() != before)
            emit stateChanged(state());
    }

    bool m_active = false;
    bool m_stopRequested = false;
    int32_t m_passCount = 0;
    QDateTime m_startedAt;
    QDateTime m_passStartedAt;
    int32_t m_replayValue = 1;
    int32_t m_replayMaximum = 1;
    bool m_recordingOpen = false;
};
