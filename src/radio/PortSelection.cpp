#include "PortSelection.h"

#include "SerialComm.h"
#include "app/AppState.h"
#include "platform/MessageService.h"
#include "settings/Profile.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>

namespace {
constexpr int HighestStoredPort = 14;
constexpr int DefaultSpeed = 4;
}  // namespace

QString LineFormatForSpeed(int speed)
{
    switch (speed) {
    case 1: return QStringLiteral("19200,n,8,1");
    case 2: return QStringLiteral("38400,n,8,1");
    case 3: return QStringLiteral("57600,n,8,1");
    case 4: return QStringLiteral("115200,n,8,1");
    default: return {};
    }
}

PortSelection::PortSelection(SerialComm &comm, const Profile &profile, AppState &state,
                             MessageService &messages, const PortControls &controls, QObject *parent)
    : QObject(parent), m_comm(comm), m_profile(profile), m_state(state), m_messages(messages),
      m_controls(controls)
{
    for (int n = 1; n <= PortCount; ++n) {
        QAction *entry = m_controls.mnuCom[n - 1];
        connect(entry, &QAction::triggered, this, [this, entry, n](bool checked) {
            // The menu flips the mark by itself; the marks are ours to set.
            entry->setChecked(!checked);
            mnuCom_Click(n);
        });
    }
}

bool PortSelection::ProbeSerialPort(int port)
{
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);
    m_comm.setCommPort(port);
    const bool ok = m_comm.setPortOpen(true) && m_comm.Output("TEST");
    // A probe never leaves the port open, whichever step failed.
    m_comm.setPortOpen(false);
    return ok;
}

void PortSelection::DetectSerialPorts()
{
    for (int n = 1; n <= PortCount; ++n)
        if (ProbeSerialPort(n))
            m_controls.mnuCom[n - 1]->setEnabled(true);
}

void PortSelection::SelectSavedPort(int port)
{
    int p = 0;
    if (port > 0) {
        p = port;
    } else {
        const QString stored = m_profile.ReadProfileValue(QStringLiteral("Program"), QStringLiteral("Port"));
        const double number = NumericValue(stored);
        if (stored != Profile::NotSet && number > 0 && number < HighestStoredPort + 1)
            p = NumericInt(stored);
    }

    if (p < 1) {
        m_messages.show(m_controls.window, QStringLiteral("Serial Port Error"),
                        QStringLiteral("The Com Port number that was saved from the previous\r\n"
                                       "session (Com %1) is no longer valid.")
                            .arg(p),
                        MessageButtons::Ok);
        m_controls.lblCurrentComPort->setText(QStringLiteral("Com ?"));
    } else {
        CheckPortMenu();
        if (p <= SelectablePorts && m_controls.mnuCom[p - 1]->isEnabled()) {
            m_controls.mnuCom[p - 1]->setChecked(true);
            m_comm.setCommPort(p);
            m_state.ComPortNumber = static_cast<int16_t>(p);
        }
        m_controls.lblCurrentComPort->setText(
            QStringLiteral("Current Port: COM %1").arg(m_state.ComPortNumber));
    }

    const int speed =
        NumericInt(m_profile.ReadProfileValue(QStringLiteral("Program"), QStringLiteral("Speed")));
    m_controls.scrlSpeed->setValue(speed > 0 && speed < 5 ? speed : DefaultSpeed);
}

void PortSelection::CheckPortMenu()
{
    for (int n = 1; n <= SelectablePorts; ++n)
        m_controls.mnuCom[n - 1]->setChecked(false);
}

void PortSelection::mnuCom_Click(int port)
{
    if (port < 1 || port > SelectablePorts || !ProbeSerialPort(port))
        return;
    m_state.ComPortNumber = static_cast<int16_t>(port);
    SelectSavedPort(port);
    CheckPortMenu();
    m_controls.mnuCom[port - 1]->setChecked(true);
}

void PortSelection::mnuSettings_Click()
{
    if (!m_state.ScanActive)
        m_controls.mnuSerialPort->setEnabled(true);
}
