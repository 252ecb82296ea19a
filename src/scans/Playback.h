#pragma once

#include "recordings/ScanRecord.h"

#include <QObject>
#include <optional>

class Options;
class QPushButton;
class ReplayBar;
class ScanRecording;
class ScanStatus;
class SpectrumStore;
class StatusCaptions;
struct PlotGeometry;
struct SpectrumEntry;

// Replays any pass of the open recording onto the plot. While a scan runs,
// looking back only draws: the live store, its peaks and averages, and the
// attenuation stay as they are, and what the pass shows is read from its
// record. With no scan running the replayed pass is the store's content.
class Playback : public QObject {
    Q_OBJECT
public:
    Playback(ScanRecording &recording, ReplayBar &replayBar, ScanStatus &scan, Options &options,
             SpectrumStore &store, const PlotGeometry &geometry, StatusCaptions &captions,
             QPushButton *goToEndButton, QObject *parent = nullptr);

    void replayScanAt(int32_t number);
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
    // A scan starts or ends: no older pass is on show any more.
    void leaveReplay();
    // The plot was erased (new colours, a new axis): a pass replayed from
    // its record is drawn again, a live one fills in as readings come.
    void redrawShownPass();

    // What the plot shows at a step: the replayed record's levels while
    // a scan runs and an older pass is shown, else the store's entry.
    std::optional<SpectrumEntry> shownEntry(int step) const;

signals:
    // The plot is to be cleared and the given step drawn from a record,
    // draw-only: level, peak, average as magnitudes.
    void plotCleared();
    void replayedStep(int channelIndex, int level, int16_t peak, int32_t average);
    // Opening a recording at its first pass rebuilds the frequency axis.
    void axisRebuildRequested();

private:
    void showElapsedBetweenCaptions();

    ScanRecording &m_recording;
    ReplayBar &m_replayBar;
    ScanStatus &m_scan;
    Options &m_options;
    SpectrumStore &m_store;
    const PlotGeometry &m_geometry;
    StatusCaptions &m_captions;
    QPushButton *m_goToEnd;
    std::optional<ScanRecord> m_replayRecord;
};
