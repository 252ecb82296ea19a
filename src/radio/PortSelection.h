#pragma once

#include <QObject>

struct AppState;
class MessageService;
class Profile;
class QAction;
class QLabel;
class QScrollBar;
class QWidget;
class SerialComm;

struct PortControls {
    QWidget *window;
    QAction *mnuCom[10];
    QAction *mnuSerialPort;
    QLabel *lblCurrentComPort;
    QScrollBar *scrlSpeed;
};

// Finds the serial ports that open, restores the port and speed used last
// time, and lets the user pick another port from the menu.
class PortSelection : public QObject {
    Q_OBJECT
public:
    static constexpr int PortCount = 10;
    static constexpr int SelectablePorts = 4;

    PortSelection(SerialComm &comm, const Profile &profile, AppState &state, MessageService &messages,
                  const PortControls &controls, QObject *parent = nullptr);

    // Opens the port, writes "TEST" and closes it again. Leaves the port
    // closed and CommPort set to the port, whatever happened.
    bool ProbeSerialPort(int port);
    void DetectSerialPorts();
    // Port 0 takes the number stored in the profile.
    void SelectSavedPort(int port);
    void CheckPortMenu();

    void mnuCom_Click(int port);
    void mnuSettings_Click();

private:
    SerialComm &m_comm;
    const Profile &m_profile;
    AppState &m_state;
    MessageService &m_messages;
    PortControls m_controls;
};

// The line format of a speed choice 1-4, or an empty text for any other.
QString LineFormatForSpeed(int speed);
