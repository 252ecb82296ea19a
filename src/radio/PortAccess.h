#pragma once

#include <QByteArray>
#include <QString>

// What the port menu and the diagnostic terminal may do with the radio's
// port besides the link: probe a port ("TEST", leaving it closed), name its
// device, choose it for the link, and send what a technician types. The
// engine that owns the port carries them out.
class PortAccess {
public:
    // False when the port did not open or take the bytes; why goes to reason.
    virtual bool probePort(int port, QString *reason) = 0;
    virtual QString devicePathOf(int port) const = 0;
    // The serial port the link uses from now on, 1-4.
    virtual void choosePort(int port) = 0;
    // Sent as they are while the port is open; nothing happens while it is
    // closed.
    virtual void sendByHand(const QByteArray &bytes) = 0;

protected:
    ~PortAccess() = default;
};
