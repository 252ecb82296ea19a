/*
 * Decides which serial ports the menu offers and which one carries the tick. detectSerialPorts
 * probes every port and fills m_portFound, so it has to run before selectSavedPort, which ticks
 * and chooses only ports marked there. A later pick in the menu goes through onPortChosen, which
 * probes again and then reuses selectSavedPort for the caption and the speed. Port n sits at index
 * n - 1 throughout.
 */
#include "PortSelection.h"

#include "PortAccess.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/ScanStatus.h"
#include "platform/MessageService.h"
#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

PortSelection::PortSelection(PortAccess &port, const Profile &profile, const LinkStatus &link,
                             const ScanStatus &scan, Options &options, const PortControls &controls,
                             QObject *parent)
    : QObject(parent), m_port(port), m_profile(profile), m_link(link), m_scan(scan), m_options(options),
      m_controls(controls)
{
    for (int n = 1; n <= PortCount; ++n) {
        QAction *entry = m_controls.portEntries[static_cast<size_t>(n - 1)];
        // setChecked does not emit triggered, so undoing the flip cannot call this handler again.
        connect(entry, &QAction::triggered, this, [this, entry, n](bool checked) {
            // The menu flips the mark by itself; the marks are ours to set.
            entry->setChecked(!checked);
            onPortChosen(n);
        });
    }
}

QStringList PortSelection::detectSerialPorts()
{
    const std::optional<int> stored = storedPort(m_profile);
    QStringList notOffered;
    for (int n = 1; n <= PortCount; ++n) {
        QString reason;
        if (m_port.probePort(n, &reason)) {
            m_portFound[static_cast<size_t>(n - 1)] = true;
            m_controls.portEntries[static_cast<size_t>(n - 1)]->setEnabled(true);
            continue;
        }
        // Ports nobody named and no device stands behind are no news.
        const bool named = storedSerialDevice(m_profile, n) != Profile::NotSet;
        // A profile without a stored port gives an empty optional, which equals no n.
        if (named || n == stored || QFileInfo::exists(m_port.devicePathOf(n)))
            notOffered.append(QStringLiteral("port %1 is not offered: %2").arg(n).arg(reason));
    }
    return notOffered;
}

bool PortSelection::selectSavedPort(int port)
{
    // A port above 0 wins over the profile; 0 with nothing stored gives p = 0, the "Com ?" case.
    const int p = port > 0 ? port : storedPort(m_profile).value_or(0);

    if (p < 1) {
        m_controls.portLabel->setText(QStringLiteral("Com ?"));
    } else {
        clearPortChecks();
        if (p <= SelectablePorts && m_portFound[static_cast<size_t>(p - 1)]) {
            m_controls.portEntries[static_cast<size_t>(p - 1)]->setChecked(true);
            m_port.choosePort(p);
        }
        // Read back from the link, not from p: if p was not found, the caption still names the
        // port the link holds.
        m_controls.portLabel->setText(QStringLiteral("Current Port: COM %1").arg(m_link.comPortNumber()));
    }

    m_options.setSpeedChoice(storedSpeedChoice(m_profile));
    return p >= 1;
}

Message invalidSavedPortMessage()
{
    return {QStringLiteral("Serial Port Error"),
            QStringLiteral("The Com Port number that was saved from the previous\r\n"
                           "session (Com 0) is no longer valid.")};
}

void PortSelection::clearPortChecks()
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
    // An idle link is not enough: while RadioConnection waits to reopen the port, the link is
    // still idle but an attempt is in progress.
    return !m_scan.active() && m_link.isIdle() && !m_link.attemptInProgress();
}

void PortSelection::onPortChosen(int port)
{
    if (!portMayChange() || port < 1 || port > SelectablePorts || !m_port.probePort(port, nullptr))
        return;
    m_port.choosePort(port);
    selectSavedPort(port);
    // selectSavedPort ticks only ports found by detectSerialPorts; the port has just been probed,
    // so it gets its tick either way.
    clearPortChecks();
    m_controls.portEntries[static_cast<size_t>(port - 1)]->setChecked(true);
}

void PortSelection::onSettingsMenuAboutToShow()
{
    setMenuEnabled(portMayChange());
}
