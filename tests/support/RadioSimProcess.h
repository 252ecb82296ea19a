#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One line of the sim's events file: a fault it injected.
struct RadioSimEvent {
    qint64 microseconds = 0;  // of the monotonic clock (QElapsedTimer's)
    QString kind;             // "closed", "silent", "garble truncate", "vanish" ...
};

// build/bin/radio-sim as a child process for integration tests. The byte log,
// the trace and the events go to a temporary directory of this object.
class RadioSimProcess {
public:
    static constexpr int DefaultTimeoutMs = 10000;

    static QString programPath();
    // The level in dBm the sim with these options gives each step 895.8 ... 934.0
    // MHz (index 0 ... 191), jitter left out; empty when the sim could not say.
    static QList<int> stepLevels(const QStringList &options = {});

    RadioSimProcess();
    ~RadioSimProcess();
    RadioSimProcess(const RadioSimProcess &) = delete;
    RadioSimProcess &operator=(const RadioSimProcess &) = delete;

    // Starts the sim with these options (besides --log, --trace and --events)
    // and waits for its DEVICE line; false when it did not come.
    bool start(const QStringList &options = {});

    // The device announced last: after a reappearance, the new one.
    QString devicePath() const { return m_devicePath; }
    // DEVICE lines seen so far: 1 after start, one more for each reappearance.
    int devicesAnnounced() const { return m_devicesAnnounced; }
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Every byte the sim has received so far, exactly as it came.
    QByteArray receivedBytes() const;
    // One line per received chunk: the device's line speed, a space, the bytes escaped.
    QStringList traceLines() const;
    // The faults injected so far, in order.
    QList<RadioSimEvent> events() const;
    QStringList eventKinds() const;
    // Events of this kind; a first word such as "garble" counts all its kinds.
    int eventCount(const QString &kind) const;

    // Process events until the received bytes contain expected.
    bool waitForReceived(const QByteArray &expected, int timeoutMs = DefaultTimeoutMs) const;
    // ... until count events of this kind have been written.
    bool waitForEvent(const QString &kind, int count = 1, int timeoutMs = DefaultTimeoutMs) const;
    // ... until count DEVICE lines have come.
    bool waitForDevices(int count, int timeoutMs = DefaultTimeoutMs);
    // ... until the sim has exited on its own.
    bool waitForExit(int timeoutMs = DefaultTimeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // The device goes now (SIGUSR1): its link is gone when this returns true.
    bool vanish(int timeoutMs = DefaultTimeoutMs);
    // A new device (SIGUSR2): devicePath() and the link name it when this returns true.
    bool reappear(int timeoutMs = DefaultTimeoutMs);

    // SIGTERM, then SIGKILL if it does not go.
    void stop();

private:
    void readAnnouncements();
    QString logPath() const;
    QString tracePath() const;
    QString eventsPath() const;

    QTemporaryDir m_directory;
    QProcess m_process;
    QString m_devicePath;
    int m_devicesAnnounced = 0;
};
