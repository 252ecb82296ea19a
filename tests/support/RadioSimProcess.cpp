#include "RadioSimProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {
constexpr int PollMs = 10;
constexpr QByteArrayView DevicePrefix = "DEVICE ";
}  // namespace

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
    if (!m_directory.isValid())
        return false;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        programPath(),
        options + QStringList{QStringLiteral("--log"), logPath(), QStringLiteral("--trace"), tracePath()});
    if (!m_process.waitForStarted(DefaultTimeoutMs))
        return false;

    const QDeadlineTimer deadline(DefaultTimeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith(DevicePrefix))
        return false;
    m_devicePath = QString::fromLocal8Bit(line.sliced(DevicePrefix.size()));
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
    while (!receivedBytes().contains(expected)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(PollMs);
    }
    return true;
}

bool RadioSimProcess::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (isRunning()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(PollMs);
    }
    return true;
}

void RadioSimProcess::stop()
{
    if (!isRunning())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(DefaultTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString RadioSimProcess::logPath() const
{
    return m_directory.filePath(QStringLiteral("received.bin"));
}

QString RadioSimProcess::tracePath() const
{
    return m_directory.filePath(QStringLiteral("trace.txt"));
}
