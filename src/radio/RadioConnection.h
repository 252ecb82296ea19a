#pragma once

#include <QObject>

class LinkStatus;
class MessageService;
class Options;
class PortSelection;
class ProgramTime;
class Profile;
class QPushButton;
class QTimer;
class QWidget;
class SerialComm;
class StatusBanner;

// The connection's own controls: "Start", which connects now, and
// "Connect", which leaves it to the watchdog.
struct ConnectionButtons {
    QPushButton *start = nullptr;
    QPushButton *connect = nullptr;
};

// Opens the port, wakes the radio and logs into its setup mode, and retries
// as the user or "Run Forever" wants. Retries always start afresh from the
// event loop, so a program that retries for days never nests deeper.
class RadioConnection : public QObject {
    Q_OBJECT
public:
    RadioConnection(SerialComm &comm, PortSelection &ports, const Profile &profile, LinkStatus &link,
                    const Options &options, StatusBanner &banner, ProgramTime &time, MessageService &messages,
                    QWidget *messageParent, const ConnectionButtons &buttons, QObject *parent = nullptr);

    // "Start": one connection attempt now.
    void startConnection();
    // "Connect": arms the watchdog, which starts the connection within 10 s.
    void armWatchdog();
    // "Start" may be pressed again.
    void allowStart();
    // The link answers while it runs; the watchdog may rest.
    void stopWatchdog();
    // The scan has ended: the link is idle, its port stays open.
    void releaseLink();
    // While held, no attempt starts: a question about the recording is open.
    void setHeld(bool held) { m_held = held; }

    bool loginInProgress() const { return m_loginInProgress; }

    // The program is going away: no further attempts, no more messages.
    void shutdown();

signals:
    // An attempt has begun: the scan buttons go idle, "Setup" may be used.
    void attemptStarted();
    // The login is waiting for the radio to answer a wake-up probe, and a
    // probe went unanswered; the terminal shows the progress.
    void probeAwaitingAnswer();
    void probeUnanswered(int dots);
    void loggedIn();
    // The device went away while linked; the link is idle again.
    void linkLost();

private:
    enum class LoginResult { LoggedIn, NoAnswer, PortFailed };

    bool connectRadio();
    LoginResult loginRadio();
    void onStartClicked();
    void onConnectionWatchdogTimeout();
    void onDeviceLost();
    void reportPortFailure();
    void scheduleRetry(int delayMs);
    // The link's "attempt in progress" is a login running or a retry due.
    void setAttemptRunning(bool running);
    void setRetryPending(bool pending);
    void returnToIdle();
    void abandonAttempt();
    QString radioPassword() const;

    SerialComm &m_comm;
    PortSelection &m_ports;
    const Profile &m_profile;
    LinkStatus &m_link;
    const Options &m_options;
    StatusBanner &m_banner;
    ProgramTime &m_time;
    MessageService &m_messages;
    QWidget *m_messageParent;
    ConnectionButtons m_buttons;
    QTimer *m_connectionWatchdog;
    QTimer *m_retryTimer;
    bool m_loginInProgress = false;
    bool m_attemptRunning = false;
    bool m_retryPending = false;
    // One message per outage: retries that meet the same dead port are
    // silent until a port opens again or the user presses "Start".
    bool m_portFailureReported = false;
    bool m_held = false;
    bool m_shutDown = false;
};
