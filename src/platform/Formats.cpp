/*
 * Builds number and time texts from fixed patterns instead of the user's locale, so they read the
 * same everywhere.
 */
#include "Formats.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

QString formatMHz(double mhz)
{
    // The width of 5 counts the point and the decimal: 2.5 gives "002.5".
    return QString::asprintf("%05.1f", mhz);
}

// Goes out with every reading request, so without a printf.
QString formatTenths(int tenths)
{
    // The remainder of a negative number is negative too, so -5 would give a character below '0'
    // instead of a digit.
    if (tenths < 0)
        return formatMHz(tenths / 10.0);
    QString text = QString::number(tenths / 10).rightJustified(3, u'0');
    text += u'.';
    text += QChar(u'0' + tenths % 10);
    return text;
}

QString formatCaptionTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss"));
}

QString formatElapsed(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0s");
    // Capped before the cast, because converting a double beyond the range of long long is
    // undefined. 90061 seconds then split into "1d 1h 1m 1s".
    const auto total = static_cast<long long>(std::min(seconds, 1e15));
    const long long days = total / 86400;
    const long long hours = (total - 86400 * days) / 3600;
    const long long minutes = (total - 86400 * days - 3600 * hours) / 60;
    const long long rest = total - 86400 * days - 3600 * hours - 60 * minutes;
    QString text;
    if (days > 0)
        text += QStringLiteral("%1d ").arg(days);
    if (hours > 0)
        text += QStringLiteral("%1h ").arg(hours);
    if (minutes > 0)
        text += QStringLiteral("%1m ").arg(minutes);
    if (rest > 0)
        text += QStringLiteral("%1s").arg(rest);
    return text;
}

QByteArray shortestDecimal(double value)
{
    // Catches -0.0 as well, which would otherwise come out as "-0".
    if (value == 0)
        return "0";
    // Fixed notation of the largest double takes 309 digits.
    std::array<char, 400> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return QByteArray(text.data(), result.ptr - text.data());
}
