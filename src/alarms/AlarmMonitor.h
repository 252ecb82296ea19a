#pragma once

#include "alarms/LimitMask.h"
#include "recordings/EventLineAppender.h"
#include "recordings/RecordingEvents.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AlarmWatcher;
class ScanEngine;
struct CompletedPass;
struct ScanStart;

// The alarm watcher as a front end of the engine, the same in the window and in the recorder:
// it watches each pass of the running scan against the mask, keeps each event in the events
// file beside the scan's working recording, and says it to whatever hands it on (the log, the
// journal, the hook, the web view, the analyzer). A pass is watched as its record has it, so
// the report tool reading the recording afterwards finds the same events; each scan is watched
// afresh for the same reason. A mask set while a scan runs is watched from its next pass on.
class AlarmMonitor : public QObject {
    Q_OBJECT

public:
    explicit AlarmMonitor(const ScanEngine &engine, QObject *parent = nullptr);
    ~AlarmMonitor() override;

    // Nothing: no more watching.
    void setMask(std::optional<LimitMask> mask);
    const std::optional<LimitMask> &mask() const { return m_mask; }
    // Whether a channel group of the running scan is in alarm.
    bool inAlarm(int group) const;
    // The recording the running scan's events go beside; empty when it records nothing.
    const QString &recordingPath() const { return m_recordingPath; }

signals:
    // An alarm of the recording at the path began or ended.
    void alarmEvent(const AlarmEvent &event, const QString &recordingPath);
    // The events file cannot be written: said once, until a line is written again.
    void eventsFileProblem(const QString &text);
    // The watch begins afresh (a new scan, a new mask): no group is in alarm.
    void watchRestarted();

private:
    void onScanStarted(const ScanStart &start);
    void onPassCompleted(const CompletedPass &pass);
    void keep(const AlarmEvent &event);

    const ScanEngine &m_engine;
    std::optional<LimitMask> m_mask;
    std::unique_ptr<AlarmWatcher> m_watcher;
    bool m_maskChangedInPass = false;
    QString m_recordingPath;
    std::optional<EventLineAppender> m_appender;
    QString m_lastProblem;
};
