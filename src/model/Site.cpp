/*
 * Parses typed degrees in the C locale; the finite check is needed because NaN would pass the
 * limit comparison.
 */
#include "Site.h"

#include <QLocale>

#include <cmath>

std::optional<double> parseCoordinate(const QString &text, double limit)
{
    bool ok = false;
    const double degrees = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(degrees) || std::abs(degrees) > limit)
        return std::nullopt;
    return degrees;
}
