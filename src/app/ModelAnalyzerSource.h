#pragma once

#include "analyzer/AnalyzerSource.h"

class AlarmMonitor;
class Options;
class PassAccumulator;
class Playback;
class ScanRecording;
struct PlotColors;

// The analyzer's view of the program's model: the live readings as the pass accumulator keeps
// them, the pass playback has on show, the open recording, the options, the colour scheme and
// the alarms of the scan.
// The main window connects the subsystems' signals to its slots.
class ModelAnalyzerSource : public AnalyzerSource {
    Q_OBJECT

public:
    ModelAnalyzerSource(const Options &options, const PassAccumulator &readings, const Playback &playback,
                        const ScanRecording &recording, const PlotColors &colors, AlarmMonitor &alarms,
                        QObject *parent = nullptr);

    Levels traces() const override;
    uint8_t lastLevel(int step) const override;
    Limits frequencyLimits() const override;
    GroupFlags groupsSelected() const override;
    LevelRange levelRange() const override;
    AnalyzerColours colours() const override;
    QString recordingPath() const override;
    qint64 passCount() const override;
    qint64 shownPass() const override;
    std::optional<LimitMask> alarmMask() const override;
    void setAlarmMask(const std::optional<LimitMask> &mask) override;
    bool recordingHeldElsewhere() const override;

    // A scan starts on a new working file, or on none: its readings begin with no reading.
    void onScanStarted();
    // A step of the running pass was read or passed over.
    void onStepTaken(int step);
    void onPassCompleted(int32_t pass);
    // Another file is the open recording: one opened, a scan's file saved under its name, or
    // another program's scan on show saved under its own.
    void onRecordingChanged();
    void onShownPassChanged(int32_t pass);
    // An option or a colour the plot is drawn with changed.
    void onDisplayChanged();

signals:
    // The analyzer set another mask (nullopt: none).
    void alarmMaskSet(const std::optional<LimitMask> &mask);

private:
    const Options &m_options;
    const PassAccumulator &m_readings;
    const Playback &m_playback;
    const ScanRecording &m_recording;
    const PlotColors &m_colors;
    AlarmMonitor &m_alarms;
    // The scan's levels as the main plot shows them: every step as it was last read.
    Levels m_live;
};
