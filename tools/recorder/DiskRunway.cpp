/*
 * Estimates how long the free space lasts from the bytes a pass adds, and words a warning when
 * that falls below a day.
 */
#include "DiskRunway.h"

#include "recordings/ScanRecord.h"

std::optional<qint64> DiskRunway::secondsLeft(qint64 freeBytes, double passesPerSecond)
{
    // Written as a negation so that NaN is turned away together with zero and negative rates.
    if (!(passesPerSecond > 0))
        return std::nullopt;
    return qint64(double(std::max<qint64>(freeBytes, 0)) / (passesPerSecond * ScanRecord::Size));
}

std::optional<QString> DiskRunway::check(qint64 freeBytes, double passesPerSecond)
{
    const std::optional<qint64> left = secondsLeft(freeBytes, passesPerSecond);
    if (!left)
        return std::nullopt;
    if (*left >= WarningSeconds) {
        m_warned = false;
        return std::nullopt;
    }
    // Marks the warning as given and tests in the same step whether it already was.
    if (std::exchange(m_warned, true))
        return std::nullopt;
    return QStringLiteral("the data directory's filesystem has room for less than a day of recording: "
                          "%1 MB free, about %2 h at %3 passes a minute")
        .arg(double(freeBytes) / 1e6, 0, 'f', 1)
        .arg(double(*left) / 3600.0, 0, 'f', 1)
        .arg(passesPerSecond * 60.0, 0, 'f', 0);
}
