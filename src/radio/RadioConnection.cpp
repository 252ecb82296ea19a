/*
 * Runs the connection to the radio as a chain of short timed steps. startConnection checks the
 * password and the port, connectRadio sets the line, and then ESC, probes, the setup command and
 * the password follow, each step naming the next through after(). m_phase keeps attempts from
 * overlapping: one starts only from Idle, and each way out of an attempt leads back there. A
 * failed port, a lost device and a refused write meet in reportPortFailure, while a silent radio
 * ends in loginFailed, which retries or asks. The watchdog starts attempts from outside this
 * chain.
 */
#include "RadioConnection.h"

#include "PortProbe.h"
#include "PortProblem.h"
#include "RadioPassword.h"
#include "RadioTransport.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr char Esc = 27;
// A silent radio gets 6 x 4 = 24 probes. At 300 ms each that is 7.2 s, plus six pauses after ESC
// of 0.4 to 1.1 s, so a whole login takes about 9.6 to 13.8 s before scaling.
constexpr int LoginAttempts = 6;
constexpr int ProbesPerAttempt = 4;
constexpr int ProbeWaitMs = 300;
constexpr int StepWaitMs = 250;
constexpr int ReopenWaitMs = 200;
const QString DefaultPassword = QStringLiteral("RJ36");

// The random pause after ESC: a whole number of milliseconds, 400 to 1100.
int wakeUpPauseMs()
{
    // generateDouble stays below 1, so the cast cuts 0.999 * 701 + 400 = 1100.3 down to 1100, and
    // 1101 is never reached.
    return static_cast<int>(QRandomGenerator::global()->generateDouble() * 701 + 400);
}

}  // namespace

RadioConnection::RadioConnection(RadioTransport &transport, const Profile &profile, LinkStatus &link,
                                 const Options &options, ProgramTime &time, QObject *parent)
    : QObject(parent), m_transport(transport), m_profile(profile), m_link(link), m_options(options),
      m_time(time), m_connectionWatchdog(time.createTimer(this, QStringLiteral("tmrConnect"), WatchdogMs)),
      m_retryTimer(time.createTimer(this, QStringLiteral("connectRetry"), ForeverRetryMs)),
      m_stepTimer(time.createTimer(this, QStringLiteral("loginStep"), 0))
{
    m_retryTimer->setSingleShot(true);
    m_stepTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        // startConnection does nothing outside Idle, so the waiting phase has to end first.
        setPhase(Phase::Idle);
        startConnection();
    });
    connect(m_stepTimer, &QTimer::timeout, this, &RadioConnection::onStepTimeout);
    connect(m_connectionWatchdog, &QTimer::timeout, this, &RadioConnection::onConnectionWatchdogTimeout);
    connect(&m_transport, &RadioTransport::deviceLost, this, &RadioConnection::onDeviceLost);
}

// On a refusal the reason is written through problem without a check, so callers must pass a valid
// pointer.
std::optional<QByteArray> RadioConnection::radioPassword(QString *problem) const
{
    if (m_passwordGiven)
        return *m_passwordGiven;
    const QString stored = storedRadioPassword(m_profile);
    const QByteArray password = (stored == Profile::NotSet ? DefaultPassword : stored).toLatin1();
    if (!holdsControlCharacter(password))
        return password;
    *problem = QStringLiteral("%1 in section %2 of the profile %3 holds a control character, which the radio "
                              "would take as a command of its own: no login is sent until the key is mended.")
                   .arg(ProfileKeys::RadioPassword, ProfileKeys::ProgramSection, m_profile.path());
    return std::nullopt;
}

QString RadioConnection::passwordProblem() const
{
    QString problem;
    radioPassword(&problem);
    return problem;
}

// The one place that changes m_phase, so the link's attempt flag, which PortSelection reads before
// it lets the port change, cannot drift from it.
void RadioConnection::setPhase(Phase phase)
{
    m_phase = phase;
    m_link.setAttemptInProgress(phase != Phase::Idle);
}

// Only one step can be pending: a second call replaces the step and restarts the timer.
void RadioConnection::after(int milliseconds, Step step)
{
    m_nextStep = step;
    m_stepTimer->start(m_time.scaled(milliseconds));
}

void RadioConnection::onStepTimeout()
{
    // Emptied before the call, because most steps set the next one through after(); clearing it
    // afterwards would wipe that out.
    const Step step = std::exchange(m_nextStep, nullptr);
    if (step && !m_shutDown)
        (this->*step)();
}

void RadioConnection::startConnectionByUser()
{
    m_portFailureReported = false;
    m_passwordRefusalReported = false;
    startConnection();
}

void RadioConnection::startConnection()
{
    if (m_shutDown || m_phase != Phase::Idle || m_held)
        return;
    QString problem;
    const std::optional<QByteArray> password = radioPassword(&problem);
    if (!password) {
        refusePassword(problem);
        return;
    }
    m_passwordRefusalReported = false;
    m_loginPassword = *password;
    m_retryTimer->stop();
    setPhase(Phase::Reopening);
    m_link.setSetupModeOpen(false);
    m_connectionWatchdog->start();

    const int port = m_link.comPortNumber();
    if (probeSerialPort(m_transport, port))
        m_transport.setCommPort(port);

    // Two ways lead to finishPortCheck. An open port is closed, given 200 ms, and then opened and
    // left open by continueAfterReopen. A closed port is only tried, open and shut at once, and
    // connectRadio opens it again.
    if (m_transport.portOpen()) {
        m_transport.close();
        after(ReopenWaitMs, &RadioConnection::continueAfterReopen);
        return;
    }
    QString reason;
    const bool portReady = m_transport.open(&reason);
    m_transport.close();
    finishPortCheck(portReady, reason);
}

void RadioConnection::continueAfterReopen()
{
    QString reason;
    const bool portReady = m_transport.open(&reason);
    finishPortCheck(portReady, reason);
}

void RadioConnection::finishPortCheck(bool portReady, const QString &reason)
{
    if (!portReady) {
        reportPortFailure(reason);
        return;
    }
    // An open port ends the outage, so the next failure is reported to the user again.
    m_portFailureReported = false;
    // With a threshold of 1 even a single byte is handed on, and one byte is enough for checkProbe
    // to count as an answer.
    m_transport.setRThreshold(1);
    setStartAllowed(false);
    emit attemptStarted();
    connectRadio();
}

void RadioConnection::connectRadio()
{
    m_link.setState(LinkState::Connecting);
    setStartAllowed(false);

    QString reason;
    const QString format = lineFormatForSpeed(m_options.speedChoice());
    // An empty format leaves the line settings alone. The format is set before the open, so a port
    // that is still closed opens with it. If the settings were refused, reason is still empty,
    // which picks the text below.
    if ((!format.isEmpty() && !m_transport.setSettings(format))
        || (!m_transport.portOpen() && !m_transport.open(&reason))) {
        reportPortFailure(
            reason.isEmpty()
                ? QStringLiteral("%1 refused the line settings %2.").arg(m_transport.devicePath(), format)
                : reason);
        return;
    }
    setPhase(Phase::LoggingIn);
    m_loginAttempt = 0;
    beginLoginAttempt();
}

// False means the attempt is already over and cleaned up, so a step that gets it must return
// without calling after().
bool RadioConnection::send(const QByteArray &bytes)
{
    if (m_transport.output(bytes))
        return true;
    // A device lost on the way has been reported already.
    if (m_phase != Phase::Idle)
        reportPortFailure(portLostProblem(m_transport.devicePath()));
    return false;
}

void RadioConnection::beginLoginAttempt()
{
    if (m_loginAttempt == LoginAttempts) {
        loginFailed();
        return;
    }
    // Old bytes are thrown away, or checkProbe would take them for an answer to this attempt.
    takeLoginBytes();
    if (!send(QByteArray(1, Esc)))
        return;
    m_probe = 0;
    after(wakeUpPauseMs(), &RadioConnection::sendProbe);
}

void RadioConnection::sendProbe()
{
    if (send("\r\n"))
        after(ProbeWaitMs, &RadioConnection::checkProbe);
}

void RadioConnection::checkProbe()
{
    emit probeAwaitingAnswer();
    // Any byte counts as an answer, whatever it says. The further wait lets the rest of it arrive
    // before readAnswer takes it.
    if (!m_loginBytes.isEmpty()) {
        after(StepWaitMs, &RadioConnection::readAnswer);
        return;
    }
    // The third attempt (2) with its second probe (1) reports 3; the highest value is 5 + 3 = 8.
    emit probeUnanswered(m_loginAttempt + m_probe);
    // Probes within an attempt follow each other without a new ESC; only the next attempt sends
    // one.
    if (++m_probe < ProbesPerAttempt) {
        sendProbe();
        return;
    }
    ++m_loginAttempt;
    beginLoginAttempt();
}

void RadioConnection::readAnswer()
{
    m_answer = takeLoginBytes();
    after(StepWaitMs, &RadioConnection::sendSetupIfNeeded);
}

void RadioConnection::sendSetupIfNeeded()
{
    // A radio already in its setup mode says so in its answer.
    if (!m_answer.contains("SETUP") && !send("SETUP\r"))
        return;
    after(StepWaitMs, &RadioConnection::sendPassword);
}

void RadioConnection::sendPassword()
{
    takeLoginBytes();
    // The radio's replies to the setup command and the password are not
    // looked at: a wrong password shows as a scan without readings.
    if (send("PASS " + m_loginPassword + '\r'))
        after(StepWaitMs, &RadioConnection::finishLogin);
}

// The link is Running before loggedIn goes out, so listeners find it ready. From then on the
// watchdog's ticks do nothing, as it starts attempts only when the link is not running.
void RadioConnection::finishLogin()
{
    takeLoginBytes();
    setPhase(Phase::Idle);
    m_link.setSetupModeOpen(true);
    m_link.setState(LinkState::Running);
    emit loggedIn();
}

// The port stays open here, so a retry takes the path in startConnection that closes it and waits.
void RadioConnection::loginFailed()
{
    emit loginUnanswered();
    if (m_options.runForever()) {
        scheduleRetry(ForeverRetryMs);
        emit waitingToRetry();
        return;
    }
    // No attempt starts, not even the watchdog's, while the question waits.
    setPhase(Phase::AskingToRetry);
    emit retryQuestionAsked(m_link.comPortNumber());
}

void RadioConnection::answerRetryQuestion(bool tryAgain)
{
    if (m_shutDown || m_phase != Phase::AskingToRetry)
        return;
    emit retryQuestionAnswered(tryAgain);
    if (tryAgain) {
        // Even with no delay the retry goes through the timer, so the attempt starts from the
        // event loop and not inside the caller's handler.
        scheduleRetry(0);
        return;
    }
    setPhase(Phase::Idle);
    abandonAttempt();
    // Left running, the watchdog would start a new attempt at its next tick although the user gave
    // up.
    m_connectionWatchdog->stop();
    emit returnedToIdle();
}

// What arrives while the link connects is the login's: only the newest
// bytes are kept, so a radio that floods the line cannot flood the memory.
void RadioConnection::receive(const QByteArray &bytes)
{
    m_loginBytes += bytes;
    // With 4000 bytes kept and 200 arriving, the oldest 104 go.
    if (m_loginBytes.size() > LoginKeepsBytes)
        m_loginBytes.remove(0, m_loginBytes.size() - LoginKeepsBytes);
}

QByteArray RadioConnection::takeLoginBytes()
{
    return std::exchange(m_loginBytes, {});
}

void RadioConnection::onRadioClosed()
{
    m_link.setSetupModeOpen(false);
    m_link.setState(LinkState::Idle);
}

void RadioConnection::onReplyMissing()
{
    m_link.setSetupModeOpen(false);
}

// Both need the number: startConnection reads the port from the link, while the transport opens by
// its own.
void RadioConnection::choosePort(int port)
{
    m_transport.setCommPort(port);
    m_link.setComPortNumber(static_cast<int16_t>(port));
}

void RadioConnection::scheduleRetry(int delayMs)
{
    setPhase(Phase::WaitingToRetry);
    m_retryTimer->start(m_time.scaled(delayMs));
}

// The port gave out: leave nothing open or half set up, so the window can
// be closed and "Start" pressed again. Only "Run Forever" goes on trying.
void RadioConnection::reportPortFailure(const QString &reason)
{
    // A login step still pending would otherwise write to the port after the attempt was given up.
    m_stepTimer->stop();
    m_nextStep = nullptr;
    m_retryTimer->stop();
    setPhase(Phase::Idle);
    abandonAttempt();
    // The watchdog rests while the link answers, so a device lost then
    // would never be tried again.
    if (m_options.runForever()) {
        if (!m_connectionWatchdog->isActive())
            m_connectionWatchdog->start();
    } else {
        m_connectionWatchdog->stop();
    }
    const bool report = !m_portFailureReported;
    m_portFailureReported = true;
    emit portFailed(reason, report);
}

// Nothing has gone out, and the port is as it was. Only "Run Forever" tries
// again, and reads the profile again then.
void RadioConnection::refusePassword(const QString &reason)
{
    if (m_options.runForever()) {
        if (!m_connectionWatchdog->isActive())
            m_connectionWatchdog->start();
    } else {
        m_connectionWatchdog->stop();
    }
    // exchange returns the old flag, so the first refusal is reported and repeats are not, until a
    // usable password or the user's "Start" clears it.
    emit passwordRefused(reason, !std::exchange(m_passwordRefusalReported, true));
}

void RadioConnection::onDeviceLost(const QString &reason)
{
    if (m_shutDown || (m_phase == Phase::Idle && m_link.isIdle()))
        return;
    // The scan ends before anything else hears of it.
    if (m_link.state() == LinkState::Running)
        emit linkLost();
    reportPortFailure(reason);
}

void RadioConnection::abandonAttempt()
{
    m_transport.close();
    m_loginBytes.clear();
    setStartAllowed(true);
    m_link.setSetupModeOpen(false);
    m_link.setState(LinkState::Idle);
}

void RadioConnection::onConnectionWatchdogTimeout()
{
    // An attempt under way, a retry due or a question open takes this
    // tick's place: the watchdog never starts a second attempt on the port.
    if (m_link.state() != LinkState::Running && m_phase == Phase::Idle)
        startConnection();
}

// Works after releaseLink, which leaves the port and the setup flag alone. After onRadioClosed or
// onReplyMissing the flag is off, and a full login is needed.
bool RadioConnection::resumeOnOpenLink()
{
    if (m_shutDown || m_phase != Phase::Idle || !m_link.isIdle() || !m_link.setupModeOpen()
        || !m_transport.portOpen())
        return false;
    m_link.setState(LinkState::Running);
    return true;
}

void RadioConnection::armWatchdog()
{
    m_transport.setRThreshold(1);
    m_connectionWatchdog->start();
}

void RadioConnection::stopWatchdog()
{
    m_connectionWatchdog->stop();
}

void RadioConnection::releaseLink()
{
    m_link.setState(LinkState::Idle);
}

void RadioConnection::allowStart()
{
    setStartAllowed(true);
}

void RadioConnection::setStartAllowed(bool allowed)
{
    if (allowed == m_startAllowed)
        return;
    m_startAllowed = allowed;
    emit startAllowedChanged(allowed);
}

// m_shutDown is never cleared, so later starts, steps, answers and device losses are all ignored.
// The port is not closed here.
void RadioConnection::shutdown()
{
    m_shutDown = true;
    m_stepTimer->stop();
    m_retryTimer->stop();
    setPhase(Phase::Idle);
    m_connectionWatchdog->stop();
}
