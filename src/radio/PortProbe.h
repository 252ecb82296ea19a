#pragma once

#include <QString>

class RadioTransport;

// Opens the port, writes "TEST" and closes it again. Leaves the port closed
// and its number set to the port, whatever happened; why it failed goes to
// reason.
bool probeSerialPort(RadioTransport &transport, int port, QString *reason = nullptr);

// The line format of a speed choice 1-4, or an empty text for any other.
QString lineFormatForSpeed(int speed);
// Its bit/s; 0 for a choice that is none.
int lineSpeedForSpeed(int speed);
