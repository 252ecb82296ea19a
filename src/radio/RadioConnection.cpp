#include "RadioConnection.h"

#include "PortSelection.h"
#include "SerialComm.h"
#include "app/AppState.h"
#include "platform/MessageService.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr char Esc = 27;
constexpr int LoginAttempts = 6;
constexpr int ProbesPerAttempt = 4;
constexpr int ProbeWaitMs = 300;
constexpr int StepWaitMs = 250;
constexpr int ReopenWaitMs = 200;
constexpr int ForeverRetryMs = 5000;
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
                                 AppState &state, ProgramTime &time, MessageService &messages,
                                 const ConnectionControls &controls, QObject *parent)
    : QObject(parent), m_comm(comm), m_ports(ports), m_profile(profile), m_state(state), m_time(time),
      m_messages(messages), m_controls(controls), m_retryTimer(new QTimer(this))
{
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        m_retryPending = false;
        cmdConnect_Click();
    });
    connect(m_controls.tmrConnect, &QTimer::timeout, this, &RadioConnection::tmrConnect_Timer);
}

QString RadioConnection::radioPassword() const
{
    const QString stored =
        m_profile.ReadProfileValue(QStringLiteral("Program"), QStringLiteral("RadioPassword"));
    return stored == Profile::NotSet ? DefaultPassword : stored;
}

void RadioConnection::cmdConnect_Click()
{
    if (m_shutDown || m_attemptRunning)
        return;
    m_attemptRunning = true;
    m_retryTimer->stop();
    m_retryPending = false;
    m_controls.tmrConnect->start();

    if (m_ports.ProbeSerialPort(m_state.ComPortNumber))
        m_comm.setCommPort(m_state.ComPortNumber);

    bool portReady = false;
    if (m_comm.PortOpen()) {
        m_comm.setPortOpen(false);
        m_time.WaitMs(ReopenWaitMs);
        portReady = m_comm.setPortOpen(true);
    } else {
        portReady = m_comm.setPortOpen(true);
        m_comm.setPortOpen(false);
    }

    if (!portReady || m_shutDown) {
        if (!m_shutDown)
            showPortError();
        m_attemptRunning = false;
        return;
    }

    m_comm.setRThreshold(1);
    m_controls.txtRestoredScan->hide();
    m_controls.cmdStopTest->setEnabled(false);
    m_controls.cmdPauseTest->setEnabled(false);
    m_controls.cmdConnect->setEnabled(false);
    m_controls.cmdSetup->setEnabled(true);
    m_state.PassCount = 0;

    if (!ConnectRadio() && !m_shutDown) {
        showPortError();
        // The port gave out half way: leave nothing open or half set up.
        // The watchdog goes on trying.
        abandonAttempt();
    }
    m_attemptRunning = false;
}

void RadioConnection::showPortError()
{
    m_messages.show(m_controls.window, ApplicationTitle(), PortErrorText, MessageButtons::Ok);
    m_ports.CheckPortMenu();
}

bool RadioConnection::ConnectRadio()
{
    m_state.LinkState = AppState::LinkConnecting;
    m_controls.txtRestoredScan->setText(QStringLiteral("Connecting - Step 1....."));
    m_controls.tmrFlash->start();
    m_controls.cmdConnect->setEnabled(false);

    const QString format = LineFormatForSpeed(m_controls.scrlSpeed->value());
    if (!format.isEmpty() && !m_comm.setSettings(format))
        return false;
    if (!m_comm.PortOpen() && !m_comm.setPortOpen(true))
        return false;

    const LoginResult result = LoginRadio();
    if (m_shutDown)
        return true;
    if (result == LoginResult::PortFailed)
        return false;

    if (result == LoginResult::LoggedIn) {
        m_state.LinkState = AppState::LinkRunning;
        m_controls.txtRestoredScan->setText(QStringLiteral("Test Running....."));
        return true;
    }

    if (m_controls.chkRunForever->isChecked()) {
        m_controls.txtRestoredScan->setText(QStringLiteral("Connect Failed - Waiting....."));
        scheduleRetry(ForeverRetryMs);
        return true;
    }

    const MessageAnswer answer =
        m_messages.show(m_controls.window, QStringLiteral("Failed to connect"),
                        failedToConnectText(m_state.ComPortNumber), MessageButtons::YesNo);
    if (m_shutDown)
        return true;
    if (answer == MessageAnswer::Yes)
        scheduleRetry(0);
    else
        returnToIdle();
    return true;
}

void RadioConnection::scheduleRetry(int delayMs)
{
    m_retryPending = true;
    m_retryTimer->start(m_time.scaled(delayMs));
}

void RadioConnection::abandonAttempt()
{
    m_controls.tmrFlash->stop();
    m_controls.txtRestoredScan->hide();
    m_comm.setPortOpen(false);
    m_controls.cmdConnect->setEnabled(true);
    m_state.LinkState = AppState::LinkIdle;
}

void RadioConnection::returnToIdle()
{
    m_controls.tmrFlash->stop();
    m_controls.txtRestoredScan->hide();
    m_comm.setPortOpen(false);
    m_controls.mnuSerialPort->setEnabled(true);
    m_controls.cmdConnect->setEnabled(true);
    m_controls.tmrConnect->stop();
    m_state.LinkState = AppState::LinkIdle;
}

RadioConnection::LoginResult RadioConnection::LoginRadio()
{
    m_loginInProgress = true;
    for (int attempt = 0; attempt < LoginAttempts; ++attempt) {
        m_comm.Input();
        QCoreApplication::processEvents();
        if (!m_comm.Output(QByteArray(1, Esc)))
            return LoginResult::PortFailed;
        m_time.WaitMs(wakeUpPauseMs());

        for (int probe = 0; probe < ProbesPerAttempt; ++probe) {
            if (m_shutDown || !m_comm.Output("\r\n"))
                return LoginResult::PortFailed;
            m_time.WaitMs(ProbeWaitMs);
            m_controls.txtTerm->setText(QStringLiteral("Connecting"));
            if (m_comm.InBufferCount() != 0) {
                m_time.WaitMs(StepWaitMs);
                const QByteArray answer = m_comm.Input();
                m_time.WaitMs(StepWaitMs);
                if (!answer.contains("SETUP") && !m_comm.Output("SETUP\r"))
                    return LoginResult::PortFailed;
                m_time.WaitMs(StepWaitMs);
                m_comm.Input();
                if (!m_comm.Output("PASS " + radioPassword().toLatin1() + '\r'))
                    return LoginResult::PortFailed;
                m_time.WaitMs(StepWaitMs);
                m_comm.Input();
                m_loginInProgress = false;
                return LoginResult::LoggedIn;
            }
            m_controls.txtTerm->setText(m_controls.txtTerm->text()
                                        + QString(attempt + probe, QLatin1Char('.')));
        }
    }
    return LoginResult::NoAnswer;
}

void RadioConnection::tmrConnect_Timer()
{
    // A login that is still waiting, or a retry already due, takes this
    // tick's place: the watchdog never starts a second attempt on the port.
    if (m_state.LinkState != AppState::LinkRunning && !attemptInProgress())
        cmdConnect_Click();
}

void RadioConnection::cmdConnect1_Click()
{
    m_comm.setRThreshold(1);
    m_controls.tmrConnect->start();
}

void RadioConnection::shutdown()
{
    m_shutDown = true;
    m_retryTimer->stop();
    m_retryPending = false;
}
