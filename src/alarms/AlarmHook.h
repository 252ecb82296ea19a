#pragma once

#include "alarms/AlarmEventFields.h"
#include "platform/ProgramTime.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>

class QProcess;
class QTimer;

// Runs the user's program for each alarm event, with the event in its environment
// (alarmEventFields()). The program and its arguments go to it as given, never through a shell,
// and nothing of the event reaches its command line. One hook runs at a time and later events
// wait their turn, at most QueueLimit of them; the events beyond are counted and said. A hook
// still running after TimeLimitMs gets SIGTERM, and SIGKILL TermGraceMs later, with whatever it
// started (it runs in a process group of its own). Its standard output is thrown away and the
// tail of its standard error kept for the log, so no output grows memory. A hook that cannot
// be started is said once until one starts again. Nothing here ever waits for a hook.
class AlarmHook : public QObject {
    Q_OBJECT

public:
    static constexpr int QueueLimit = 100;
    static constexpr int TimeLimitMs = 30'000;
    static constexpr int TermGraceMs = 5'000;
    static constexpr qsizetype KeptErrorBytes = 4096;

    // `command`: the program, then its arguments.
    AlarmHook(QStringList command, ProgramTime time, QObject *parent = nullptr);
    ~AlarmHook() override;

    void run(const EventFields &event);
    // A hook runs or events wait.
    bool busy() const { return m_process != nullptr || !m_waiting.empty(); }
    // The program is ending: the hook running and the events waiting get `withinMs` more, then
    // what is left is ended or dropped, and said. `done` is called once nothing is left, at once
    // when nothing is.
    void finish(int withinMs, std::function<void()> done);

signals:
    // A hook ended well: "the alarm hook ended with exit code 0 (alarm-begin Grp3)".
    void reported(const QString &text);
    // A hook failed, could not be started or ran too long, or events were dropped.
    void problem(const QString &text);

private:
    void startNext();
    void onStarted();
    void onFailedToStart();
    void onFinished(int exitCode, bool crashed);
    void onTimeLimit();
    void signalHook(int signal);
    void finishCurrent();
    void endProcess();
    void callWhenIdle();
    QString lastErrorLine() const;

    QStringList m_command;
    ProgramTime m_time;
    std::deque<EventFields> m_waiting;
    QProcess *m_process = nullptr;
    QString m_currentEvent;  // "alarm-begin Grp3", for the log
    QByteArray m_errorTail;
    QTimer *m_timeLimit;
    QTimer *m_killTimer;
    QTimer *m_finishTimer;
    std::function<void()> m_whenIdle;
    bool m_endedForTime = false;
    bool m_startFailing = false;
    qint64 m_dropped = 0;
};
