#pragma once

#include "DiskRunway.h"
#include "server/SurveySnapshot.h"

#include <QElapsedTimer>
#include <QObject>

class QTimer;
struct CompletedPass;
class Recorder;
class RecorderLog;

// The engine's signals turned into the survey as the web view and systemd see it: the one
// place that knows both. It only listens; nothing here tells the engine anything.
class SurveyAdapter : public QObject {
    Q_OBJECT
public:
    // How often the data directory's free space is looked at.
    static constexpr int FreeSpaceEveryMs = 60000;

    SurveyAdapter(Recorder &recorder, RecorderLog &log, QObject *parent = nullptr);

    const SurveyStatus &status() const { return m_status; }

signals:
    void statusChanged(const SurveyStatus &status);
    // A pass as it was written to the recording.
    void passRecorded(const SurveyPass &pass);

private:
    void onPassCompleted(const CompletedPass &pass);
    void checkFreeSpace();
    void announce();

    Recorder &m_recorder;
    RecorderLog &m_log;
    SurveyStatus m_status;
    qint64 m_scans = 0;
    bool m_connectedBefore = false;
    QTimer *m_freeSpaceTimer;
    // The pass rate between two looks at the free space.
    QElapsedTimer m_sinceFreeSpaceCheck;
    qint64 m_passesAtFreeSpaceCheck = 0;
    DiskRunway m_runway;
};
