/*
 * Rounds level limits outward to whole multiples of a step, so that small wanderings of a level
 * seldom move them; both automatic ranges share one fit and differ only in its figures.
 */
#include "analyzer/AutoRange.h"

#include <algorithm>
#include <cmath>

namespace {

struct Fit {
    double floorMarginDb, peakMarginDb, step, leastSpanDb;
};

std::optional<DbmRange> fitted(std::optional<double> floorDbm, std::optional<double> strongestDbm,
                               const Fit &fit)
{
    // Non-finite levels are refused here because the casts to int at the end are undefined for
    // them.
    if (!floorDbm || !strongestDbm || !std::isfinite(*floorDbm) || !std::isfinite(*strongestDbm))
        return std::nullopt;
    const double bottom = std::floor((*floorDbm - fit.floorMarginDb) / fit.step) * fit.step;
    double top = std::ceil((std::max(*strongestDbm, *floorDbm) + fit.peakMarginDb) / fit.step) * fit.step;
    if (top - bottom < fit.leastSpanDb)
        top = bottom + fit.leastSpanDb;
    return DbmRange{int(top), int(bottom)};
}

}  // namespace

DbmRange typedRange(int one, int other)
{
    if (one == other)
        return {one + 1, other};
    return {std::max(one, other), std::min(one, other)};
}

std::optional<DbmRange> autoLevelRange(std::optional<double> floorDbm, std::optional<double> strongestDbm)
{
    // A floor of -113 and a strongest level of -62 become -123 and -57, then round outward to -130
    // and -50.
    return fitted(floorDbm, strongestDbm, {10, 5, 10, 30});
}

std::optional<DbmRange> autoColourRange(std::optional<double> floorDbm, std::optional<double> strongestDbm)
{
    return fitted(floorDbm, strongestDbm, {0, 0, 5, 10});
}

DbmRange differenceRange(std::optional<double> lowestDb, std::optional<double> highestDb, double thresholdDb)
{
    const double low = std::min(-20.0, lowestDb.value_or(0) - 5),
                 high = std::max(thresholdDb + 10, highestDb.value_or(0) + 5);
    return {int(std::ceil(high / 10) * 10), int(std::floor(low / 10) * 10)};
}
