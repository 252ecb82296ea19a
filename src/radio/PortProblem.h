#pragma once

#include <QString>

// Why a serial device cannot be used, in the system's own words (its
// strerror text), and what the user can do about it; a busy one names its
// holder. Worked out from the system (stat, access, open, the lock files of
// the serial ports, the processes holding the device), never from a
// library's translated message, which calls a denied access, a busy device
// and a lock file alike "permission error".
// Where the user named the device, which the hint for a device that is not
// there points at.
enum class DeviceNamedIn { Profile, CommandLine };
QString portOpenProblem(const QString &device, DeviceNamedIn namedIn = DeviceNamedIn::Profile);

// The same once an open device has gone away.
QString portLostProblem(const QString &device);
