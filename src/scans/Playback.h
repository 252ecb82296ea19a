#pragma once

#include "recordings/ScanRecord.h"

#include <QObject>
#include <optional>

class Options;
class PassAccumulator;
class QPushButton;
class ReplayBar;
class ScanRecording;
class ScanStatus;
class StatusCaptions;
struct PlotGeometry;
struct SpectrumEntry;

// Replays any pass of the open recording onto the plot. While a scan runs,
// looking back only draws: the live store, its peaks and averages, and the
// attenuation stay as they are, and what the pass shows is read from its
// record. With no scan running the replayed pass is the store's content,
// and its attenuation the option's, which the next scan uses: playback is
// the attenuation's writer then.
class Playback : public QObject {
    Q_OBJECT
public:
    Playback(const ScanRecording &recording, ReplayBar &replayBar, const ScanStatus &scan, Options &options,
             PassAccumulator &readings, const PlotGeometry &geometry, StatusCaptions &captions,
             QPushButton *goToEndButton, QObject *parent = nullptr);

    void replayScanAt(int32_t number);
    // A pass asked for from outside the bar (the analyzer's waterfall):
    // the bar goes there and shows it, as a move of the bar does.
    void showPass(int32_t number);
    // The replay bar moved: to the live pass during a scan, or to a pass
    // to replay.
    void onReplayPositionChanged();
    // ">>".
    void goToEnd();
    // The open recording holds passes: show its first, or with goToEnd its
    // last.
    void showOpenedRecording(bool goToEnd);
    // A new upper limit redraws a replayed pass with the new scale.
    void onUpperLimitApplied();
    // A scan starts: the bar holds its one pass to come.
    void onScanStarted();
    // A scan starts or ends: no older pass is on show any more.
    void leaveReplay();
    // A pass of the scan is complete: the bar holds every pass on disk and
    // follows the newest unless an older one is on show.
    void onPassCompleted(int32_t pass, int32_t records);
    // Another program added passes to the recording on show: the bar holds
    // them all and moves on with the newest when that was on show.
    void onRecordingGrew(int32_t records);
    // The plot was erased (new colours, a new axis): a pass replayed from
    // its record is drawn again, a live one fills in as readings come.
    void redrawShownPass();

    // What the plot shows at a step: the replayed record's levels while
    // a scan runs and an older pass is shown, else the store's entry.
    std::optional<SpectrumEntry> shownEntry(int step) const;
    // The pass on show and its record (none when it could not be read);
    // 0 while the live readings are on show.
    int32_t shownPass() const { return m_shownPass; }
    const std::optional<ScanRecord> &shownRecord() const { return m_replayRecord; }

signals:
    // The plot is to be cleared and the given step drawn from a record,
    // draw-only: level, peak, average as magnitudes.
    void plotCleared();
    void replayedStep(int channelIndex, int level, int16_t peak, int32_t average);
    // Opening a recording at its first pass rebuilds the frequency axis.
    void axisRebuildRequested();
    // A pass was replayed, also the one on show again; 0: the live readings
    // are on show now.
    void shownPassChanged(int32_t pass);

private:
    void showElapsedUpTo(const ScanRecord &record);
    void showLive();

    const ScanRecording &m_recording;
    ReplayBar &m_replayBar;
    const ScanStatus &m_scan;
    Options &m_options;
    PassAccumulator &m_readings;
    const PlotGeometry &m_geometry;
    StatusCaptions &m_captions;
    QPushButton *m_goToEnd;
    std::optional<ScanRecord> m_replayRecord;
    int32_t m_shownPass = 0;
    // When the open recording's first pass began, for the elapsed time of
    // the pass on show.
    std::optional<QDateTime> m_firstPassStart;
};
