/*
 * Starts the simulator as a child process, takes the device path from its first output line and
 * lets a test poll the files it writes. start() has to succeed before the device path means
 * anything; the byte log and the trace are then reread in full at each call. The waits sleep in
 * short steps that keep the event loop running.
 */
#include "radio_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {
constexpr int kPollMs = 10;
constexpr QByteArrayView kDevicePrefix = "DEVICE ";
} // namespace

QString RadioSimProcess::programPath()
{
    return QStringLiteral(RADIO_SIM_PROGRAM);
}

RadioSimProcess::~RadioSimProcess()
{
    stop();
}

bool RadioSimProcess::start(const QStringList &options)
{
    if (!directory_.isValid())
        return false;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(programPath(),
                   options + QStringList{QStringLiteral("--log"), logPath(), QStringLiteral("--trace"), tracePath()});
    if (!process_.waitForStarted(kDefaultTimeoutMs))
        return false;

    const QDeadlineTimer deadline(kDefaultTimeoutMs);
    // Waits for a complete line, as the path could otherwise be cut short. The deadline spans all
    // rounds of the loop, not each read.
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = process_.readLine().trimmed();
    // Just the first line is looked at; any other text there makes the start fail.
    if (!line.startsWith(kDevicePrefix))
        return false;
    devicePath_ = QString::fromLocal8Bit(line.sliced(kDevicePrefix.size()));
    return true;
}

QByteArray RadioSimProcess::receivedBytes() const
{
    QFile log(logPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QStringList RadioSimProcess::traceLines() const
{
    QFile trace(tracePath());
    if (!trace.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(trace.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool RadioSimProcess::waitForReceived(const QByteArray &expected, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The log is checked before the deadline, so even a timeout of 0 gets one look.
    while (!receivedBytes().contains(expected)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

bool RadioSimProcess::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (isRunning()) {
        if (deadline.hasExpired())
            return false;
        // qWait() processes events, through which QProcess learns that the child has ended.
        QTest::qWait(kPollMs);
    }
    return true;
}

void RadioSimProcess::stop()
{
    if (!isRunning())
        return;
    process_.terminate();
    // A child that ignores the polite request is killed after the timeout, then waited for so that
    // it is collected.
    if (!process_.waitForFinished(kDefaultTimeoutMs)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString RadioSimProcess::logPath() const
{
    return directory_.filePath(QStringLiteral("received.bin"));
}

QString RadioSimProcess::tracePath() const
{
    return directory_.filePath(QStringLiteral("trace.txt"));
}
