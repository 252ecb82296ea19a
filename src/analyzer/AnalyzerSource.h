#pragma once

#include "alarms/LimitMask.h"
#include "analyzer/ChannelAdvice.h"
#include "analyzer/PlotStyle.h"
#include "analyzer/Traces.h"
#include "recordings/RecordingEvents.h"

#include <QObject>
#include <QString>

#include <optional>

// What the analyzer window reads of the program, and nothing more: the program's model stands
// behind it, the main window's widgets never do. One implementation adapts the model; tests
// give their own.
//
// Levels are magnitudes as the recordings hold them (85 is -85 dBm, 1-199 measured, every other
// byte no reading). While the user looks back at pass k, traces() gives pass k's levels; else
// the running scan's.
//
// The window asks for a pass to be shown, in both windows, with AnalyzerWindow::passRequested;
// the source answers with shownPassChanged once it is shown.
class AnalyzerSource : public QObject {
    Q_OBJECT

public:
    struct Levels {
        StepLevels last{}, peak{};
        // Live, the average since the last reset to 0.1 dB; of a pass looked back at, its
        // record's.
        StepTenths average{};
    };
    // Frequency limits in tenths of a MHz (8958 is 895.8 MHz), inclusive.
    struct Limits {
        int lowTenths = 9022, highTenths = 9276;
    };
    // The level range of the plot, dBm.
    struct LevelRange {
        int topDbm = -40, bottomDbm = -120;
    };

    using QObject::QObject;

    virtual Levels traces() const = 0;
    // The last level of one step, for each reading as it arrives.
    virtual uint8_t lastLevel(int step) const { return isStepIndex(step) ? traces().last[size_t(step)] : 0; }
    virtual Limits frequencyLimits() const = 0;
    // The twelve groups "Lo 1" ... "Hi 2": checked for measuring.
    virtual GroupFlags groupsSelected() const = 0;
    virtual LevelRange levelRange() const = 0;
    virtual AnalyzerColours colours() const = 0;

    // The open recording (a running scan's working file too); empty when none is open.
    virtual QString recordingPath() const = 0;
    // Its completed passes.
    virtual qint64 passCount() const = 0;
    // The pass being looked back at, 1-based; 0 while the running scan or the last pass is shown.
    virtual qint64 shownPass() const = 0;
    // The open recording is another program's scan, which that program still writes.
    virtual bool recordingHeldElsewhere() const { return false; }

    // The mask the program's scans are watched against, which the window loads, makes and sets;
    // nullopt: none. A source without alarms keeps none.
    virtual std::optional<LimitMask> alarmMask() const { return std::nullopt; }
    virtual void setAlarmMask(const std::optional<LimitMask> & /*mask*/) {}

signals:
    // A step's levels changed during a scan.
    void readingArrived(int step);
    // A pass was completed and written to the recording.
    void passCompleted(qint64 pass);
    // Another pass is shown (0: live again).
    void shownPassChanged(qint64 pass);
    // Another recording was opened (a scan started a new one, or a saved one was restored).
    void recordingOpened(const QString &path);
    // The frequency limits, the group selection, the level range or the colours changed.
    void displayChanged();
    // An alarm of the running scan began or ended; the events file beside its recording has it.
    void alarmEvent(const AlarmEvent &event, const QString &recordingPath);
    // The running scan is watched afresh (a new scan, another mask): no alarm of it is on.
    void alarmWatchRestarted();
};
