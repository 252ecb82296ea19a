#include "analyzer/AutoRange.h"

#include <cmath>

namespace {

constexpr double FloorMarginDb = 10, PeakMarginDb = 5, Step = 10, LeastSpanDb = 30;

}  // namespace

std::optional<DbmRange> autoDbmRange(std::optional<double> floorDbm, std::optional<double> strongestDbm)
{
    if (!floorDbm || !strongestDbm || !std::isfinite(*floorDbm) || !std::isfinite(*strongestDbm))
        return std::nullopt;
    const double bottom = std::floor((*floorDbm - FloorMarginDb) / Step) * Step;
    double top = std::ceil((std::max(*strongestDbm, *floorDbm) + PeakMarginDb) / Step) * Step;
    if (top - bottom < LeastSpanDb)
        top = bottom + LeastSpanDb;
    return DbmRange{int(top), int(bottom)};
}
