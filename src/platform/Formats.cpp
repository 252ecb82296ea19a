#include "Formats.h"

QString FormatMHz(double mhz)
{
    return QString::asprintf("%05.1f", mhz);
}

QString FormatTenths(int tenths)
{
    return FormatMHz(tenths / 10.0);
}
