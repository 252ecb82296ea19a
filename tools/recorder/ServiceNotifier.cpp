/*
 * Reports the recorder's state to systemd through sd_notify, provided NOTIFY_SOCKET was set at
 * construction. setStatus turns a survey status into text, and sendStatus sends it when it differs
 * from the last one sent, with a single-shot timer spacing the messages. A second, repeating timer
 * sends the watchdog pings from the event loop.
 */
#include "ServiceNotifier.h"

#include "server/SurveyDocuments.h"

#include <QTimer>
#include <systemd/sd-daemon.h>

namespace {

void notify(const QString &state)
{
    sd_notify(0, state.toUtf8().constData());
}

}  // namespace

QString serviceStatusText(const SurveyStatus &status)
{
    const QString link = status.link == LinkCondition::Up           ? QStringLiteral("link up")
                         : status.link == LinkCondition::Connecting ? QStringLiteral("connecting")
                                                                    : QStringLiteral("link down");
    const QString scan = status.scan == ScanCondition::Scanning   ? QStringLiteral("scanning")
                         : status.scan == ScanCondition::Stopping ? QStringLiteral("stopping")
                                                                  : QStringLiteral("not scanning");
    QString text = QStringLiteral("%1, %2, %3 %4")
                       .arg(link, scan)
                       .arg(status.passes)
                       .arg(status.passes == 1 ? QStringLiteral("pass") : QStringLiteral("passes"));
    if (!status.recordingName.isEmpty()) {
        text += QStringLiteral(", recording %1").arg(status.recordingName);
        if (status.recordingStartedAt.isValid())
            text += QStringLiteral(" since %1").arg(SurveyDocuments::isoTime(status.recordingStartedAt));
    }
    return text;
}

ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent), m_active(!qEnvironmentVariableIsEmpty("NOTIFY_SOCKET")),
      m_watchdogTimer(new QTimer(this)), m_statusTimer(new QTimer(this))
{
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(StatusEveryMs);
    connect(m_statusTimer, &QTimer::timeout, this, &ServiceNotifier::sendStatus);
    uint64_t watchdogMicroseconds = 0;
    if (!m_active || sd_watchdog_enabled(0, &watchdogMicroseconds) <= 0)
        return;
    // One division halves the interval and turns microseconds into milliseconds: 30000000 / 2000
    // gives 15000 ms. The lower bound of 1 keeps a tiny interval from becoming 0, which would fire
    // on every turn of the event loop.
    m_watchdogTimer->setInterval(int(std::max<uint64_t>(1, watchdogMicroseconds / 2000)));
    connect(m_watchdogTimer, &QTimer::timeout, this, [] { notify(QStringLiteral("WATCHDOG=1")); });
    m_watchdogTimer->start();
}

void ServiceNotifier::ready()
{
    if (m_active)
        notify(QStringLiteral("READY=1\nSTATUS=") + m_status);
    // READY carried this text already, so sendStatus does not repeat it.
    m_statusSent = m_status;
}

void ServiceNotifier::stopping()
{
    if (m_active)
        notify(QStringLiteral("STOPPING=1"));
    m_watchdogTimer->stop();
    m_statusTimer->stop();
}

void ServiceNotifier::setStatus(const SurveyStatus &status)
{
    if (!m_active)
        return;
    m_status = serviceStatusText(status);
    // While the timer runs only m_status is replaced, so of five changes within a second the last
    // one goes out at the timeout.
    if (!m_statusTimer->isActive())
        sendStatus();
}

// Sent at once after a quiet second, else at the end of that second.
void ServiceNotifier::sendStatus()
{
    // Returning without restarting the timer lets the next change go out at once.
    if (m_status == m_statusSent)
        return;
    m_statusSent = m_status;
    notify(QStringLiteral("STATUS=") + m_status);
    m_statusTimer->start();
}
