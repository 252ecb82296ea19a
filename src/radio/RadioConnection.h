#pragma once

#include "model/LinkWaits.h"

#include <QByteArray>
#include <QObject>
#include <optional>

class LinkStatus;
class Options;
class ProgramTime;
class Profile;
class QTimer;
class RadioTransport;

// Opens the port, wakes the radio and logs into its setup mode, and retries
// as the user or "Run Forever" wants. Every wait of the login is a step of
// its own, driven by a timer and by the bytes that arrive: nothing waits
// inside a handler, so a program that retries for days never nests deeper
// than its event loop. Whoever shows the user what happened (or nobody, in
// a program without a screen) listens to the signals and answers the retry
// question. It alone writes the link's state: what the reading cycle learns
// of the radio reaches the link through it.
class RadioConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int WatchdogMs = LinkWaits::ConnectionWatchdogMs;
    static constexpr int ForeverRetryMs = LinkWaits::ForeverRetryMs;
    // While the login ignores what arrives, only this much of the newest
    // is kept: a radio that floods the line must not flood the memory.
    static constexpr int LoginKeepsBytes = 4096;

    RadioConnection(RadioTransport &transport, const Profile &profile, LinkStatus &link,
                    const Options &options, ProgramTime &time, QObject *parent = nullptr);

    // "Start": one connection attempt now.
    void startConnection();
    // "Start" pressed by the user: a new outage may be reported again.
    void startConnectionByUser();
    // "Connect": arms the watchdog, which starts the connection within 10 s.
    void armWatchdog();
    // The link answers while it runs; the watchdog may rest.
    void stopWatchdog();
    // The scan has ended: the link is idle, its port stays open.
    void releaseLink();
    // "Start" may be pressed again.
    void allowStart();
    // While held, no attempt starts: a question about the recording is open.
    void setHeld(bool held) { m_held = held; }
    // "Scan" after a stop: the link runs again on the port that is still
    // open, the radio still in its setup mode. False when there is no such
    // link.
    bool resumeOnOpenLink();
    // The password to log in with from now on, instead of the profile's.
    void setRadioPassword(const QByteArray &password) { m_passwordGiven = password; }
    // Why the profile's password cannot be sent, naming its key; empty
    // when it can.
    QString passwordProblem() const;
    // The answer to retryQuestionAsked.
    void answerRetryQuestion(bool tryAgain);
    // The serial port chosen from now on, 1-4.
    void choosePort(int port);

    // Bytes from the radio while the link connects: the login's to read.
    void receive(const QByteArray &bytes);
    // The radio said "CLOSED": it has left its setup mode, and the link is
    // idle with its port open.
    void onRadioClosed();
    // A reply stayed away: whatever the radio does now, it is not answering
    // in its setup mode.
    void onReplyMissing();

    bool startAllowed() const { return m_startAllowed; }

    // The program is going away: no further attempts.
    void shutdown();

signals:
    // An attempt has begun: the scan buttons go idle, "Setup" may be used.
    void attemptStarted();
    // The login is waiting for the radio to answer a wake-up probe, and a
    // probe went unanswered; the terminal shows the progress.
    void probeAwaitingAnswer();
    void probeUnanswered(int dots);
    void loggedIn();
    // No radio answered the wake-up probes of a whole login; with "Run
    // Forever" another attempt follows, else the retry question.
    void loginUnanswered();
    // "Run Forever": the next attempt follows in 5 s.
    void waitingToRetry();
    // The device went away while linked; the link is idle again.
    void linkLost();
    // The port could not be opened or gave out. The attempt is abandoned
    // and the port closed; reported is true for the first failure of an
    // outage, which the user is to be told of, with the reason.
    void portFailed(const QString &reason, bool reported);
    // The profile's password cannot be sent: nothing of the login went out,
    // and no other password takes its place. reported as for portFailed.
    void passwordRefused(const QString &reason, bool reported);
    // No radio answered and "Run Forever" is off: try again? Nothing starts
    // until answerRetryQuestion.
    void retryQuestionAsked(int port);
    void retryQuestionAnswered(bool tryAgain);
    // The user gave up trying: the port menu may be used again.
    void returnedToIdle();
    void startAllowedChanged(bool allowed);

private:
    enum class Phase { Idle, Reopening, LoggingIn, WaitingToRetry, AskingToRetry };
    using Step = void (RadioConnection::*)();

    void setPhase(Phase phase);
    void after(int milliseconds, Step step);
    void onStepTimeout();
    void continueAfterReopen();
    void finishPortCheck(bool portReady, const QString &reason);
    void connectRadio();
    void beginLoginAttempt();
    void sendProbe();
    void checkProbe();
    void readAnswer();
    void sendSetupIfNeeded();
    void sendPassword();
    void finishLogin();
    void loginFailed();
    bool send(const QByteArray &bytes);
    QByteArray takeLoginBytes();
    void onConnectionWatchdogTimeout();
    void onDeviceLost(const QString &reason);
    void reportPortFailure(const QString &reason);
    void scheduleRetry(int delayMs);
    void setStartAllowed(bool allowed);
    void abandonAttempt();
    void refusePassword(const QString &reason);
    // The given password, else the profile's, else the default; nothing
    // when the profile's cannot be sent, and problem says why.
    std::optional<QByteArray> radioPassword(QString *problem) const;

    RadioTransport &m_transport;
    const Profile &m_profile;
    LinkStatus &m_link;
    const Options &m_options;
    ProgramTime &m_time;
    QTimer *m_connectionWatchdog;
    QTimer *m_retryTimer;
    QTimer *m_stepTimer;
    Step m_nextStep = nullptr;
    Phase m_phase = Phase::Idle;
    int m_loginAttempt = 0;
    int m_probe = 0;
    QByteArray m_loginBytes;
    QByteArray m_answer;
    std::optional<QByteArray> m_passwordGiven;
    // Read once as the attempt starts, so the password sent is the one checked.
    QByteArray m_loginPassword;
    // One report per outage: retries that meet the same dead port are
    // silent until a port opens again or the user presses "Start".
    bool m_portFailureReported = false;
    bool m_passwordRefusalReported = false;
    bool m_held = false;
    bool m_startAllowed = true;
    bool m_shutDown = false;
};
