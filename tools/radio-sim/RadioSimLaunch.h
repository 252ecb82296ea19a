#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

// Starts the simulated radio `program` as a child of this process and returns the device it
// announces on its first line ("DEVICE <path>"); empty when it did not start or announce one
// within timeoutMs. Its standard error goes to this process's, and it ends with this process,
// also when this one is killed outright.
inline QString startRadioSim(QProcess &radio, const QString &program, const QStringList &options,
                             int timeoutMs)
{
    constexpr QByteArrayView DevicePrefix = "DEVICE ";
    radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    radio.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    radio.start(program, options);
    if (!radio.waitForStarted(timeoutMs))
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (radio.canReadLine()) {
            const QByteArray line = radio.readLine().trimmed();
            if (line.startsWith(DevicePrefix))
                return QString::fromLocal8Bit(line.sliced(DevicePrefix.size()));
        }
        if (!radio.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return {};
}
