#pragma once

#include "SerialDevices.h"

#include <QObject>
#include <QStringList>
#include <array>

class LinkStatus;
class Options;
class PortAccess;
class Profile;
class QAction;
class QLabel;
class QMenu;
class ScanStatus;

// The port selection's own controls: the "Serial Port" menu with its ten
// entries, and the caption naming the chosen port.
struct PortControls {
    QMenu *serialPortMenu = nullptr;
    std::array<QAction *, 10> portEntries{};
    QLabel *portLabel = nullptr;
};

// Finds the serial ports that open, restores the port and speed used last
// time, and lets the user pick another port from the menu.
class PortSelection : public QObject {
    Q_OBJECT
public:
    static constexpr int PortCount = SerialPortCount;
    static constexpr int SelectablePorts = 4;

    PortSelection(PortAccess &port, const Profile &profile, const LinkStatus &link, const ScanStatus &scan,
                  Options &options, const PortControls &controls, QObject *parent = nullptr);

    // Offers the ports that open. Says why of each port that is not offered
    // and that the user may have meant: named in the profile, stored as the
    // last one used, or with a device there.
    QStringList detectSerialPorts();
    // Port 0 takes the number stored in the profile; false when that
    // number is no longer valid, which the start-up tells the user.
    bool selectSavedPort(int port);
    void clearPortChecks();
    void setMenuEnabled(bool enabled);

    // The "Setting's" menu is opening.
    void onSettingsMenuAboutToShow();

private:
    bool portMayChange() const;
    void onPortChosen(int port);

    PortAccess &m_port;
    const Profile &m_profile;
    const LinkStatus &m_link;
    const ScanStatus &m_scan;
    Options &m_options;
    PortControls m_controls;
    // The ports found at start-up, which the menu offers.
    std::array<bool, PortCount> m_portFound{};
};

// What the start-up says when the stored port number is no longer valid.
struct Message;
Message invalidSavedPortMessage();
