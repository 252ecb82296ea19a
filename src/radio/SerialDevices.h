#pragma once

#include <QString>

class Profile;

// The serial ports the program knows, 1-10.
constexpr int SerialPortCount = 10;

// The device behind port n: the profile's "SerialDevices" / "Com<n>" when it
// names one, else the n-th USB serial adapter, "/dev/ttyUSB<n-1>".
QString serialDevicePath(const Profile &profile, int port);
