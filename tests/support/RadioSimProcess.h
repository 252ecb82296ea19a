#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// build/bin/radio-sim as a child process for integration tests. The byte log
// and the trace go to a temporary directory of this object.
class RadioSimProcess {
public:
    static constexpr int DefaultTimeoutMs = 10000;

    static QString programPath();

    RadioSimProcess() = default;
    ~RadioSimProcess();
    RadioSimProcess(const RadioSimProcess &) = delete;
    RadioSimProcess &operator=(const RadioSimProcess &) = delete;

    // Starts the sim with these options (besides --log and --trace) and waits
    // for its DEVICE line; false when it did not come.
    bool start(const QStringList &options = {});

    QString devicePath() const { return m_devicePath; }
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Every byte the sim has received so far, exactly as it came.
    QByteArray receivedBytes() const;
    // One line per received chunk: the device's line speed, a space, the bytes escaped.
    QStringList traceLines() const;

    // Processes events until the received bytes contain expected.
    bool waitForReceived(const QByteArray &expected, int timeoutMs = DefaultTimeoutMs) const;
    // Processes events until the sim has exited on its own.
    bool waitForExit(int timeoutMs = DefaultTimeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // SIGTERM, then SIGKILL if it does not go.
    void stop();

private:
    QString logPath() const;
    QString tracePath() const;

    QTemporaryDir m_directory;
    QProcess m_process;
    QString m_devicePath;
};
