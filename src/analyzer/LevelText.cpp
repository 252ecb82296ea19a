/*
 * Adds the offset to a level and writes it as text, the version with a unit building on the plain
 * one.
 */
#include "analyzer/LevelText.h"

#include <cmath>

QString levelText(double dbm, double offsetDb, int decimals)
{
    // Counted in tenths from the nearest whole dB: 2.5 gives 5 and shows tenths, 2.04 gives 0.4
    // and does not.
    const bool offsetHasTenths = std::abs(offsetDb * 10 - std::round(offsetDb) * 10) > 0.5;
    return QString::number(dbm + offsetDb, 'f', offsetHasTenths ? std::max(decimals, 1) : decimals);
}

QString levelDbmText(const std::optional<double> &dbm, double offsetDb, int decimals)
{
    return dbm ? levelText(*dbm, offsetDb, decimals) + QStringLiteral(" dBm") : QStringLiteral("no reading");
}
