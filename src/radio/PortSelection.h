#pragma once

#include <QObject>
#include <array>

class LinkStatus;
class MessageService;
class Options;
class Profile;
class QAction;
class QLabel;
class QMenu;
class QWidget;
class ScanStatus;
class SerialComm;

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
    static constexpr int PortCount = 10;
    static constexpr int SelectablePorts = 4;

    PortSelection(SerialComm &comm, const Profile &profile, LinkStatus &link, const ScanStatus &scan,
                  Options &options, MessageService &messages, QWidget *messageParent,
                  const PortControls &controls, QObject *parent = nullptr);

    // Opens the port, writes "TEST" and closes it again. Leaves the port
    // closed and its number set to the port, whatever happened.
    bool probeSerialPort(int port);
    void detectSerialPorts();
    // Port 0 takes the number stored in the profile; false when that
    // number is no longer valid, which the start-up tells the user.
    bool selectSavedPort(int port);
    void checkPortMenu();
    void setMenuEnabled(bool enabled);

    // The "Setting's" menu is opening.
    void onSettingsMenuAboutToShow();

private:
    bool portMayChange() const;
    void onPortChosen(int port);

    SerialComm &m_comm;
    const Profile &m_profile;
    LinkStatus &m_link;
    const ScanStatus &m_scan;
    Options &m_options;
    MessageService &m_messages;
    QWidget *m_messageParent;
    PortControls m_controls;
};

// What the start-up says when the stored port number is no longer valid.
struct Message;
Message invalidSavedPortMessage();

// The line format of a speed choice 1-4, or an empty text for any other.
QString lineFormatForSpeed(int speed);
