#include "PortSelection.h"

#include "SerialComm.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/ScanStatus.h"
#include "platform/MessageService.h"
#include "settings/Profile.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {
constexpr int HighestStoredPort = 14;
}

QString lineFormatForSpeed(int speed)
{
    switch (speed) {
    case 1: return QStringLiteral("19200,n,8,1");
    case 2: return QStringLiteral("38400,n,8,1");
    case 3: return QStringLiteral("57600,n,8,1");
    case 4: return QStringLiteral("115200,n,8,1");
    default: return {};
    }
}

PortSelection::PortSelection(SerialComm &comm, const Profile &profile, LinkStatus &link,
                             const ScanStatus &scan, Options &options, MessageService &messages,
                             QWidget *messageParent, const PortControls &controls, QObject *parent)
    : QObject(parent), m_comm(comm), m_profile(profile), m_link(link), m_scan(scan), m_options(options),
      m_messages(messages), m_messageParent(messageParent), m_controls(controls)
{
    for (int n = 1; n <= PortCount; ++n) {
        QAction *entry = m_controls.portEntries[static_cast<size_t>(n - 1)];
        connect(entry, &QAction::triggered, this, [this, entry, n](bool checked) {
            // The menu flips the mark by itself; the marks are ours to set.
            entry->setChecked(!checked);
            onPortChosen(n);
        });
    }
}

bool PortSelection::probeSerialPort(int port)
{
    if (m_comm.portOpen())
        m_comm.setPortOpen(false);
    m_comm.setCommPort(port);
    const bool ok = m_comm.setPortOpen(true) && m_comm.output("TEST");
    // A probe never leaves the port open, whichever step failed.
    m_comm.setPortOpen(false);
    return ok;
}

void PortSelection::detectSerialPorts()
{
    for (int n = 1; n <= PortCount; ++n)
        if (probeSerialPort(n))
            m_controls.portEntries[static_cast<size_t>(n - 1)]->setEnabled(true);
}

bool PortSelection::selectSavedPort(int port)
{
    int p = 0;
    if (port > 0) {
        p = port;
    } else {
        const QString stored = m_profile.readProfileValue(QStringLiteral("Program"), QStringLiteral("Port"));
        const double number = numericValue(stored);
        if (stored != Profile::NotSet && number > 0 && number < HighestStoredPort + 1)
            p = numericInt(stored);
    }

    if (p < 1) {
        m_controls.portLabel->setText(QStringLiteral("Com ?"));
    } else {
        checkPortMenu();
        QAction *entry = p <= SelectablePorts ? m_controls.portEntries[static_cast<size_t>(p - 1)] : nullptr;
        if (entry && entry->isEnabled()) {
            entry->setChecked(true);
            m_comm.setCommPort(p);
            m_link.setComPortNumber(static_cast<int16_t>(p));
        }
        m_controls.portLabel->setText(QStringLiteral("Current Port: COM %1").arg(m_link.comPortNumber()));
    }

    const int speed =
        numericInt(m_profile.readProfileValue(QStringLiteral("Program"), QStringLiteral("Speed")));
    m_options.setSpeedChoice(speed > 0 && speed < 5 ? speed : Options::SpeedRange.initial);
    return p >= 1;
}

Message invalidSavedPortMessage()
{
    return {QStringLiteral("Serial Port Error"),
            QStringLiteral("The Com Port number that was saved from the previous\r\n"
                           "session (Com 0) is no longer valid.")};
}

void PortSelection::checkPortMenu()
{
    for (int n = 1; n <= SelectablePorts; ++n)
        m_controls.portEntries[static_cast<size_t>(n - 1)]->setChecked(false);
}

void PortSelection::setMenuEnabled(bool enabled)
{
    m_controls.serialPortMenu->menuAction()->setEnabled(enabled);
}

// Probing closes the port, so no port is chosen while the link uses it.
bool PortSelection::portMayChange() const
{
    return !m_scan.active() && m_link.isIdle() && !m_link.attemptInProgress();
}

void PortSelection::onPortChosen(int port)
{
    if (!portMayChange() || port < 1 || port > SelectablePorts || !probeSerialPort(port))
        return;
    m_link.setComPortNumber(static_cast<int16_t>(port));
    selectSavedPort(port);
    checkPortMenu();
    m_controls.portEntries[static_cast<size_t>(port - 1)]->setChecked(true);
}

void PortSelection::onSettingsMenuAboutToShow()
{
    setMenuEnabled(portMayChange());
}
