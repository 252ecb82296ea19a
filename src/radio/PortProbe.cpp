/*
 * Tests a serial port by opening it and writing to it, and maps a speed choice to its line
 * settings.
 */
#include "PortProbe.h"

#include "RadioTransport.h"

bool probeSerialPort(RadioTransport &transport, int port, QString *reason)
{
    // An open port is closed before the number changes, so a probe ends any use of the port under
    // way.
    if (transport.portOpen())
        transport.close();
    transport.setCommPort(port);
    bool ok = transport.open(reason);
    if (ok && !transport.output("TEST")) {
        ok = false;
        if (reason)
            *reason = QStringLiteral("%1 did not take the bytes written to it.").arg(transport.devicePath());
    }
    // A probe never leaves the port open, whichever step failed.
    transport.close();
    return ok;
}

QString lineFormatForSpeed(int speed)
{
    switch (speed) {
    case 1: return QStringLiteral("19200,n,8,1");
    case 2: return QStringLiteral("38400,n,8,1");
    case 3: return QStringLiteral("57600,n,8,1");
    case 4: return QStringLiteral("115200,n,8,1");
    // connectRadio() takes the empty text as a sign to leave the line settings alone.
    default: return {};
    }
}
