#pragma once

#include "RecorderArguments.h"
#include "model/Bands.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;
class RecorderLog;
class ScanEngine;
struct ScanStart;

// The scan engine as a survey without a window: it connects, logs in and
// scans as "Run Forever" does, records every pass, reconnects after every
// fault, and logs what happens. It ends when told to (a signal, the
// duration or the passes given), with every completed pass saved.
class Recorder : public QObject {
    Q_OBJECT
public:
    // After a pass that could not be recorded the scan ends, and a new one
    // tries the disk again this much later.
    static constexpr int RecordingRetryMs = 10000;
    static constexpr int PassCountLogMs = 60000;
    static constexpr int ProgressMs = 250;
    // How long another program's hold of the data directory is waited out.
    static constexpr int DataDirectoryWaitMs = 5000;
    static constexpr int DataDirectoryRetryMs = 100;

    // The settings come from the profile given, if any, and then from the
    // arguments; the profile is only ever read.
    Recorder(const RecorderArguments &arguments, const std::optional<QByteArray> &password,
             const QString &dataDirectory, RecorderLog &log, double timeScale = 1.0,
             QObject *parent = nullptr);
    ~Recorder() override;

    // What keeps these settings from recording anything; empty when
    // nothing does.
    QString setupProblem() const;

    // Takes the data directory and begins to connect; the exit code when
    // it cannot record there. While another program holds the directory it
    // tries again for a few seconds, and then ends with that exit code.
    std::optional<int> start();

    // SIGTERM, SIGINT: the running scan ends now and is saved.
    void terminate(const QString &why);
    // SIGHUP: the running scan is saved at the end of its pass and a new
    // recording begins on the same login.
    void startNewRecording();

    ScanEngine &engine() { return *m_engine; }
    const ProgramTime &time() const { return m_time; }
    const Options &options() const { return m_options; }
    QString devicePath() const;
    qint64 passesCompleted() const { return m_passesCompleted; }
    bool hasFinished() const { return m_finished; }

signals:
    void finished(int exitCode);

private:
    void applySettings(const RecorderArguments &arguments);
    std::optional<int> takeDataDirectory();
    void connectLog();
    void onScanStarted(const ScanStart &start);
    void onPassCompleted();
    void onScanEnded();
    void afterScanEnded();
    void stopAfterThisPass(const QString &why);
    void resumeScanning();
    void onFileProblem(const QString &detail);
    void keepDataDirectoryLockFile();
    void finishAtPassEnd(const QString &why);
    void armDeadline();
    qint64 passesInWorkingFile() const;
    qint64 passesRecorded() const;
    void settleScan();
    void shutDownAndFinish(int exitCode);
    void logPassCount();
    void showProgress();
    QString settingsSummary() const;

    RecorderLog &m_log;
    ProgramTime m_time;
    Profile m_profile;
    Options m_options;
    std::optional<QString> m_devicePath;
    int m_port = 0;
    ScanEngine *m_engine = nullptr;
    QTimer *m_passCountTimer;
    QTimer *m_progressTimer;
    QTimer *m_deadlineTimer;
    QTimer *m_recordingRetryTimer;
    QTimer *m_dataDirectoryRetryTimer;
    QDeadlineTimer m_dataDirectoryDeadline;
    std::optional<QDeadlineTimer> m_deadline;
    std::optional<qint64> m_passLimit;

    qint64 m_passesCompleted = 0;
    qint64 m_passesLogged = 0;
    int m_passesInScan = 0;
    // Where the completed passes are: saved under a dated name, left in the
    // working file by a save that failed (kept when the next scan starts),
    // or lost to the disk, and why.
    qint64 m_passesSaved = 0;
    qint64 m_passesSavedInScan = 0;
    qint64 m_passesWaiting = 0;
    qint64 m_passesLost = 0;
    QString m_lossReason;
    // The first problem with the disk since the last scan was settled: what
    // its lost passes were lost to.
    QString m_scanProblem;
    bool m_scanSettled = true;
    int m_lastStep = 0;
    // Why the running scan ends: a fault the engine reported, or the stop
    // asked for here; empty while it runs on.
    QString m_faultEnd;
    QString m_stopReason;
    QString m_lastFileProblem;
    QString m_lockFileProblem;
    QString m_progressShown;
    bool m_loginsUnanswered = false;
    // The scan's first request after its login met silence.
    bool m_firstReadingUnanswered = false;
    bool m_recordingBroken = false;
    bool m_fileProblemInScan = false;
    bool m_finishing = false;
    bool m_finished = false;
};
