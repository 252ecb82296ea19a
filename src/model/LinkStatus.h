#pragma once

#include <QObject>
#include <cstdint>

// How far the radio link has come.
enum class LinkState : int32_t { Idle = 0, Connecting = 1, Running = 4 };

// The radio link as the rest of the program sees it. Only the connection
// writes it, also with what the reading cycle learns of the radio; the close
// guard, the scans and the menus read it.
class LinkStatus : public QObject {
    Q_OBJECT
public:
    explicit LinkStatus(QObject *parent = nullptr) : QObject(parent) {}

    LinkState state() const { return m_state; }
    bool isIdle() const { return m_state == LinkState::Idle; }
    void setState(LinkState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }

    // A connection attempt is under way, from its port check until it has
    // ended, a retry it scheduled included.
    bool attemptInProgress() const { return m_attemptInProgress; }
    void setAttemptInProgress(bool on) { m_attemptInProgress = on; }

    // The radio was left in its setup mode on the port, which is still open:
    // from a login until the port closes, the radio says "CLOSED" or a
    // reply stays away. A scan may start on it without a new login.
    bool setupModeOpen() const { return m_setupModeOpen; }
    void setSetupModeOpen(bool open)
    {
        if (open == m_setupModeOpen)
            return;
        m_setupModeOpen = open;
        emit setupModeOpenChanged(open);
    }

    // The serial port chosen: 1-4, 0 while none is.
    int16_t comPortNumber() const { return m_comPortNumber; }
    void setComPortNumber(int16_t port) { m_comPortNumber = port; }

signals:
    void stateChanged(LinkState state);
    void setupModeOpenChanged(bool open);

private:
    LinkState m_state = LinkState::Idle;
    bool m_attemptInProgress = false;
    bool m_setupModeOpen = false;
    int16_t m_comPortNumber = 0;
};
