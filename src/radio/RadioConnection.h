#pragma once

#include <QObject>

struct AppState;
class MessageService;
class PortSelection;
class ProgramTime;
class Profile;
class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QWidget;
class SerialComm;

struct ConnectionControls {
    QWidget *window;
    QPushButton *cmdConnect;
    QPushButton *cmdSetup;
    QPushButton *cmdStopTest;
    QPushButton *cmdPauseTest;
    QCheckBox *chkRunForever;
    QScrollBar *scrlSpeed;
    QLineEdit *txtRestoredScan;
    QLineEdit *txtTerm;
    QAction *mnuSerialPort;
    QTimer *tmrConnect;
    QTimer *tmrFlash;
};

// Opens the port, wakes the radio and logs into its setup mode, and retries
// as the user or "Run Forever" wants. Retries always start afresh from the
// event loop, so a program that retries for days never nests deeper.
class RadioConnection : public QObject {
    Q_OBJECT
public:
    RadioConnection(SerialComm &comm, PortSelection &ports, const Profile &profile, AppState &state,
                    ProgramTime &time, MessageService &messages, const ConnectionControls &controls,
                    QObject *parent = nullptr);

    // "Start".
    void cmdConnect_Click();
    // "Connect": arms the watchdog, which starts the connection within 10 s.
    void cmdConnect1_Click();
    // The connection watchdog.
    void tmrConnect_Timer();

    bool LoginInProgress() const { return m_loginInProgress; }
    // True from the start of an attempt until it has fully ended, a pending
    // retry included.
    bool attemptInProgress() const { return m_attemptRunning || m_retryPending; }

    // The program is going away: no further attempts, no more messages.
    void shutdown();

private:
    enum class LoginResult { LoggedIn, NoAnswer, PortFailed };

    bool ConnectRadio();
    LoginResult LoginRadio();
    void showPortError();
    void scheduleRetry(int delayMs);
    void returnToIdle();
    void abandonAttempt();
    QString radioPassword() const;

    SerialComm &m_comm;
    PortSelection &m_ports;
    const Profile &m_profile;
    AppState &m_state;
    ProgramTime &m_time;
    MessageService &m_messages;
    ConnectionControls m_controls;
    QTimer *m_retryTimer;
    bool m_loginInProgress = false;
    bool m_attemptRunning = false;
    bool m_retryPending = false;
    bool m_shutDown = false;
};
