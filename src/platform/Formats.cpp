#include "Formats.h"

#include <QDateTime>

QString formatMHz(double mhz)
{
    return QString::asprintf("%05.1f", mhz);
}

QString formatTenths(int tenths)
{
    return formatMHz(tenths / 10.0);
}

QString formatCaptionTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss"));
}
