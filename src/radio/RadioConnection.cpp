#include "RadioConnection.h"

#include "PortSelection.h"
#include "SerialComm.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/StatusBanner.h"
#include "platform/MessageService.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr char Esc = 27;
constexpr int LoginAttempts = 6;
constexpr int ProbesPerAttempt = 4;
constexpr int ProbeWaitMs = 300;
constexpr int StepWaitMs = 250;
constexpr int ReopenWaitMs = 200;
constexpr int ForeverRetryMs = 5000;
constexpr int WatchdogMs = 10000;
const QString DefaultPassword = QStringLiteral("RJ36");

const QString PortErrorText = QStringLiteral("A serial port that was detected at program starup failed\r\n"
                                             "to initialze properly. The port will be removed from the\r\n"
                                             "selection box.\r\n"
                                             "\r\n"
                                             "Please select another port.");

QString failedToConnectText(int port)
{
    return QStringLiteral("Connect Failed.\r\n"
                          "\r\n"
                          "Be sure there is a Carrylink radio attached to Com %1.\r\n"
                          "\r\n"
                          "If there is, make sure it is powered up.\r\n"
                          "\r\n"
                          "Try Again ?\r\n")
        .arg(port);
}

// The random pause after ESC: a whole number of milliseconds, 400 to 1100.
int wakeUpPauseMs()
{
    return static_cast<int>(QRandomGenerator::global()->generateDouble() * 701 + 400);
}

}  // namespace

RadioConnection::RadioConnection(SerialComm &comm, PortSelection &ports, const Profile &profile,
                                 LinkStatus &link, const Options &options, StatusBanner &banner,
                                 ProgramTime &time, MessageService &messages, QWidget *messageParent,
                                 const ConnectionButtons &buttons, QObject *parent)
    : QObject(parent), m_comm(comm), m_ports(ports), m_profile(profile), m_link(link), m_options(options),
      m_banner(banner), m_time(time), m_messages(messages), m_messageParent(messageParent),
      m_buttons(buttons),
      m_connectionWatchdog(time.createTimer(this, QStringLiteral("tmrConnect"), WatchdogMs)),
      m_retryTimer(new QTimer(this))
{
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        setRetryPending(false);
        startConnection();
    });
    connect(m_connectionWatchdog, &QTimer::timeout, this, &RadioConnection::onConnectionWatchdogTimeout);
    connect(m_buttons.start, &QPushButton::clicked, this, &RadioConnection::onStartClicked);
    connect(&m_comm, &SerialComm::deviceLost, this, &RadioConnection::onDeviceLost);
    connect(m_buttons.connect, &QPushButton::clicked, this, &RadioConnection::armWatchdog);
}

QString RadioConnection::radioPassword() const
{
    const QString stored =
        m_profile.readProfileValue(QStringLiteral("Program"), QStringLiteral("RadioPassword"));
    return stored == Profile::NotSet ? DefaultPassword : stored;
}

void RadioConnection::startConnection()
{
    if (m_shutDown || m_attemptRunning || m_held)
        return;
    setAttemptRunning(true);
    m_retryTimer->stop();
    setRetryPending(false);
    m_connectionWatchdog->start();

    const int port = m_link.comPortNumber();
    if (m_ports.probeSerialPort(port))
        m_comm.setCommPort(port);

    bool portReady = false;
    if (m_comm.portOpen()) {
        m_comm.setPortOpen(false);
        m_time.waitMs(ReopenWaitMs);
        portReady = m_comm.setPortOpen(true);
    } else {
        portReady = m_comm.setPortOpen(true);
        m_comm.setPortOpen(false);
    }

    if (!portReady || m_shutDown) {
        if (!m_shutDown)
            reportPortFailure();
        setAttemptRunning(false);
        return;
    }
    m_portFailureReported = false;

    m_comm.setRThreshold(1);
    m_banner.hide();
    m_buttons.start->setEnabled(false);
    emit attemptStarted();

    if (!connectRadio() && !m_shutDown)
        reportPortFailure();
    setAttemptRunning(false);
}

void RadioConnection::onStartClicked()
{
    m_portFailureReported = false;
    startConnection();
}

// The port gave out: leave nothing open or half set up, so the window can
// be closed and "Start" pressed again. Only "Run Forever" goes on trying.
void RadioConnection::reportPortFailure()
{
    m_retryTimer->stop();
    setRetryPending(false);
    abandonAttempt();
    // The watchdog rests while the link answers, so a device lost then
    // would never be tried again.
    if (m_options.runForever()) {
        if (!m_connectionWatchdog->isActive())
            m_connectionWatchdog->start();
    } else {
        m_connectionWatchdog->stop();
    }
    if (!m_portFailureReported) {
        m_portFailureReported = true;
        m_messages.show(m_messageParent, {applicationTitle(), PortErrorText});
    }
    m_ports.checkPortMenu();
}

// A device that vanishes during an attempt makes the attempt's next step
// fail, which reports it; one that vanishes while linked or waiting for a
// retry is reported here.
void RadioConnection::onDeviceLost()
{
    if (m_shutDown || m_attemptRunning || m_link.isIdle())
        return;
    // The scan ends before the message: the box runs its own event loop,
    // and nobody may be there to answer it.
    if (m_link.state() == LinkState::Running)
        emit linkLost();
    reportPortFailure();
}

bool RadioConnection::connectRadio()
{
    m_link.setState(LinkState::Connecting);
    m_banner.setText(QStringLiteral("Connecting - Step 1....."));
    m_banner.setFlashing(true);
    m_buttons.start->setEnabled(false);

    const QString format = lineFormatForSpeed(m_options.speedChoice());
    if (!format.isEmpty() && !m_comm.setSettings(format))
        return false;
    if (!m_comm.portOpen() && !m_comm.setPortOpen(true))
        return false;

    const LoginResult result = loginRadio();
    if (m_shutDown)
        return true;
    if (result == LoginResult::PortFailed)
        return false;

    if (result == LoginResult::LoggedIn) {
        m_link.setState(LinkState::Running);
        m_banner.setText(QStringLiteral("Test Running....."));
        emit loggedIn();
        return true;
    }

    if (m_options.runForever()) {
        m_banner.setText(QStringLiteral("Connect Failed - Waiting....."));
        scheduleRetry(ForeverRetryMs);
        return true;
    }

    // No attempt starts while the question waits for its answer.
    setRetryPending(true);
    const Message question{QStringLiteral("Failed to connect"),
                           failedToConnectText(m_link.comPortNumber()),
                           {},
                           MessageButtons::YesNo};
    connect(m_messages.show(m_messageParent, question), &PendingAnswer::answered, this,
            [this](MessageAnswer answer) {
                setRetryPending(false);
                if (m_shutDown)
                    return;
                if (answer == MessageAnswer::Yes)
                    scheduleRetry(0);
                else
                    returnToIdle();
            });
    return true;
}

void RadioConnection::scheduleRetry(int delayMs)
{
    setRetryPending(true);
    m_retryTimer->start(m_time.scaled(delayMs));
}

void RadioConnection::setAttemptRunning(bool running)
{
    m_attemptRunning = running;
    m_link.setAttemptInProgress(m_attemptRunning || m_retryPending);
}

void RadioConnection::setRetryPending(bool pending)
{
    m_retryPending = pending;
    m_link.setAttemptInProgress(m_attemptRunning || m_retryPending);
}

void RadioConnection::abandonAttempt()
{
    m_banner.setFlashing(false);
    m_banner.hide();
    m_comm.setPortOpen(false);
    m_buttons.start->setEnabled(true);
    m_link.setState(LinkState::Idle);
}

void RadioConnection::returnToIdle()
{
    abandonAttempt();
    m_ports.setMenuEnabled(true);
    m_connectionWatchdog->stop();
}

RadioConnection::LoginResult RadioConnection::loginRadio()
{
    m_loginInProgress = true;
    for (int attempt = 0; attempt < LoginAttempts; ++attempt) {
        m_comm.input();
        QCoreApplication::processEvents();
        if (!m_comm.output(QByteArray(1, Esc)))
            return LoginResult::PortFailed;
        m_time.waitMs(wakeUpPauseMs());

        for (int probe = 0; probe < ProbesPerAttempt; ++probe) {
            if (m_shutDown || !m_comm.output("\r\n"))
                return LoginResult::PortFailed;
            m_time.waitMs(ProbeWaitMs);
            emit probeAwaitingAnswer();
            if (m_comm.inBufferCount() != 0) {
                m_time.waitMs(StepWaitMs);
                const QByteArray answer = m_comm.input();
                m_time.waitMs(StepWaitMs);
                if (!answer.contains("SETUP") && !m_comm.output("SETUP\r"))
                    return LoginResult::PortFailed;
                m_time.waitMs(StepWaitMs);
                m_comm.input();
                if (!m_comm.output("PASS " + radioPassword().toLatin1() + '\r'))
                    return LoginResult::PortFailed;
                m_time.waitMs(StepWaitMs);
                m_comm.input();
                m_loginInProgress = false;
                return LoginResult::LoggedIn;
            }
            emit probeUnanswered(attempt + probe);
        }
    }
    return LoginResult::NoAnswer;
}

void RadioConnection::onConnectionWatchdogTimeout()
{
    // A login that is still waiting, or a retry already due, takes this
    // tick's place: the watchdog never starts a second attempt on the port.
    if (m_link.state() != LinkState::Running && !m_attemptRunning && !m_retryPending)
        startConnection();
}

void RadioConnection::armWatchdog()
{
    m_comm.setRThreshold(1);
    m_connectionWatchdog->start();
}

void RadioConnection::allowStart()
{
    m_buttons.start->setEnabled(true);
}

void RadioConnection::stopWatchdog()
{
    m_connectionWatchdog->stop();
}

void RadioConnection::releaseLink()
{
    m_link.setState(LinkState::Idle);
}

void RadioConnection::shutdown()
{
    m_shutDown = true;
    m_retryTimer->stop();
    setRetryPending(false);
    m_connectionWatchdog->stop();
}
