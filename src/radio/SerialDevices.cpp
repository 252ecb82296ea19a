#include "SerialDevices.h"

#include "settings/Profile.h"

QString serialDevicePath(const Profile &profile, int port)
{
    if (port < 1)
        return {};
    QString configured =
        profile.readWholeProfileValue(QStringLiteral("SerialDevices"), QStringLiteral("Com%1").arg(port));
    if (configured != Profile::NotSet)
        return configured;
    return QStringLiteral("/dev/ttyUSB%1").arg(port - 1);
}
