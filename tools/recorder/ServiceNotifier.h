#pragma once

#include "server/SurveySnapshot.h"

#include <QObject>
#include <QString>

class QTimer;

// What systemd hears of a recorder that runs as a service of Type=notify: READY once the
// recorder holds its data directory and listens, a STATUS line as the survey changes (the pass
// count at most once a second), WATCHDOG pings from the event loop at half the watchdog's
// interval, so a loop that hangs is restarted, and STOPPING as it ends. Without NOTIFY_SOCKET
// nothing is sent and no timer runs.
class ServiceNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int StatusEveryMs = 1000;

    explicit ServiceNotifier(QObject *parent = nullptr);

    void ready();
    void stopping();
    void setStatus(const SurveyStatus &status);

private:
    void sendStatus();

    bool m_active = false;
    QTimer *m_watchdogTimer;
    QTimer *m_statusTimer;
    QString m_status;
    QString m_statusSent;
};

// "link up, scanning, 1234 passes, recording lastScan.dat since 2024-05-01 12:00:00 +02:00".
QString serviceStatusText(const SurveyStatus &status);
