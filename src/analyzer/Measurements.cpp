/*
 * Turns groups and MHz limits into step ranges, and measures the noise floor and the power of such
 * ranges. The measuring functions clip their range to the band first, so a caller may pass one
 * that reaches past either end. The two channelPower overloads share powerOf and differ only in
 * how a stored level becomes dBm.
 */
#include "analyzer/Measurements.h"

#include "recordings/LevelStatistics.h"

#include <algorithm>
#include <cmath>

StepRange groupSteps(int group)
{
    // A group number outside the table is held to the nearest group, so -1 gives the first group's
    // steps.
    const int first = std::clamp(group, 0, int(Band::ChannelGroups.size()) - 1) * Band::StepsPerGroup;
    return {first, first + Band::StepsPerGroup - 1};
}

std::optional<StepRange> stepsBetweenMHz(double lowMHz, double highMHz)
{
    if (!std::isfinite(lowMHz) || !std::isfinite(highMHz))
        return std::nullopt;
    // Steps are 0.2 MHz apart; a typed 906.4 may be 906.39999.
    constexpr double Tolerance = 1e-6;
    const double firstTenths = double(Band::FirstTenths);
    // The low limit rounds up and the high limit down, so only steps inside both count. The
    // tolerance lets a computed 53.0000001 still give step 53 and not 54.
    const double low = std::ceil((lowMHz * 10 - firstTenths) / Band::StepTenths - Tolerance);
    const double high = std::floor((highMHz * 10 - firstTenths) / Band::StepTenths + Tolerance);
    // Limits that fall between two neighbouring steps, or are reversed, give low above high. The
    // test is made on doubles, because a huge value would not fit the int casts below.
    if (low > high || low > Band::StepCount - 1 || high < 0)
        return std::nullopt;
    return StepRange{int(std::max(low, 0.0)), int(std::min(high, double(Band::StepCount - 1)))};
}

std::optional<int> noiseFloorDbm(const StepLevels &levels, StepRange range)
{
    LevelHistogram histogram;
    const StepRange steps = range.inBand();
    for (int step = steps.first; step <= steps.last; ++step)
        histogram.add(levels[size_t(step)]);
    const auto median = histogram.median();
    // The median is a magnitude: 107 becomes -107 dBm.
    return median ? std::optional<int>(-*median) : std::nullopt;
}

std::optional<int> noiseMarkerDbm(const StepLevels &levels, int step)
{
    // Near an edge fewer steps count: step 3 asks for -5 to 11 and gets 0 to 11.
    return noiseFloorDbm(levels, {step - NoiseMarkerHalfWidthSteps, step + NoiseMarkerHalfWidthSteps});
}

namespace {

template <typename DbmAt> ChannelPower powerOf(StepRange range, DbmAt dbmAt)
{
    ChannelPower power;
    double milliwatts = 0;
    const StepRange steps = range.inBand();
    for (int step = steps.first; step <= steps.last; ++step) {
        const std::optional<double> dbm = dbmAt(size_t(step));
        if (!dbm)
            continue;
        // dB values cannot be added directly, so they are summed as milliwatts: two steps at -60
        // dBm give about -57 dBm.
        milliwatts += std::pow(10.0, *dbm / 10.0);
        ++power.steps;
    }
    // With nothing summed, log10(0) would give minus infinity; dbm stays empty instead.
    if (power.steps > 0)
        power.dbm = 10.0 * std::log10(milliwatts);
    return power;
}

}  // namespace

ChannelPower channelPower(const StepLevels &levels, StepRange range)
{
    return powerOf(range, [&levels](size_t step) {
        return isMeasured(levels[step]) ? std::optional<double>(-double(levels[step])) : std::nullopt;
    });
}

ChannelPower channelPower(const StepTenths &levels, StepRange range)
{
    return powerOf(range, [&levels](size_t step) { return tenthsDbm(levels[step]); });
}

QByteArray powerDbmText(double dbm)
{
    return QByteArray::number(dbm, 'f', 1);
}
