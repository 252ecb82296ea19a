/*
 * Picks a port's device path: the configured one as stored, else port 1 gives /dev/ttyUSB0; below
 * 1, nothing.
 */
#include "SerialDevices.h"

#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

QString serialDevicePath(const Profile &profile, int port)
{
    if (port < 1)
        return {};
    QString configured = storedSerialDevice(profile, port);
    if (configured != Profile::NotSet)
        return configured;
    return QStringLiteral("/dev/ttyUSB%1").arg(port - 1);
}
