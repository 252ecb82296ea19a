#pragma once

#include "AlarmOptions.h"

#include <QJsonObject>
#include <QObject>
#include <functional>

class AlarmHook;
class AlarmMonitor;
class Recorder;
class RecorderLog;

// A survey's alarms: the watcher on the recorder's engine, each event said in the log (under
// systemd as an entry of the journal's own with the event's fields), run by the hook and handed
// on for the web view. The scan never waits for any of them.
class RecorderAlarms : public QObject {
    Q_OBJECT

public:
    RecorderAlarms(Recorder &recorder, RecorderLog &log, const AlarmOptions &options,
                   QObject *parent = nullptr);

    const AlarmMonitor &monitor() const { return *m_monitor; }
    // The recorder ends: a hook still running and the events waiting for it get a few seconds
    // more, then `done` is called.
    void finish(std::function<void()> done);

signals:
    // An event as its line of the events file has it.
    void eventAnnounced(const QJsonObject &event);

private:
    AlarmMonitor *m_monitor;
    AlarmHook *m_hook = nullptr;
};
