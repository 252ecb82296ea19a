/*
 * Tries out a serial port by opening it and writing to it, and turns a speed choice into bit/s and
 * a line format.
 */
#include "PortProbe.h"

#include "RadioTransport.h"

bool probeSerialPort(RadioTransport &transport, int port, QString *reason)
{
    // An open port is closed before its number changes.
    if (transport.portOpen())
        transport.close();
    transport.setCommPort(port);
    bool ok = transport.open(reason);
    // output() is handed no reason, so a failed write gets its text here.
    if (ok && !transport.output("TEST")) {
        ok = false;
        if (reason)
            *reason = QStringLiteral("%1 did not take the bytes written to it.").arg(transport.devicePath());
    }
    // A probe never leaves the port open, whichever step failed.
    transport.close();
    return ok;
}

int lineSpeedForSpeed(int speed)
{
    switch (speed) {
    case 1: return 19200;
    case 2: return 38400;
    case 3: return 57600;
    case 4: return 115200;
    default: return 0;
    }
}

QString lineFormatForSpeed(int speed)
{
    const int bitsPerSecond = lineSpeedForSpeed(speed);
    // Choice 2 gives "38400,n,8,1"; choice 5 has speed 0 and gives an empty text.
    return bitsPerSecond > 0 ? QStringLiteral("%1,n,8,1").arg(bitsPerSecond) : QString();
}
