/*
 * Computes the level at a frequency as the strongest of the noise floor and the carriers on air
 * there, with optional random jitter on top, clamped to the range between WeakestLevelDbm and
 * StrongestLevelDbm.
 */
#include "LevelModel.h"

#include <algorithm>
#include <cmath>

namespace radiosim {

namespace {
// Frequencies arrive as decimal text; this absorbs the binary rounding of "902.2".
constexpr double FrequencyToleranceMhz = 0.001;
}  // namespace

bool Carrier::onAirAt(const Moment &moment) const
{
    if (!times)
        return true;
    // Passes include both ends, so 2 to 4 is three passes; seconds leave out the end, so 2 to 4
    // stops just before 4.
    if (times->unit == CarrierTimes::Unit::Passes)
        return moment.pass >= times->from && moment.pass <= times->to;
    return moment.seconds >= times->from && moment.seconds < times->to;
}

LevelModel::LevelModel(LevelSettings settings) : m_settings(std::move(settings)), m_random(m_settings.seed) {}

int LevelModel::levelAt(double mhz, const std::optional<Moment> &moment)
{
    int level = steadyLevelAt(mhz, moment);
    if (m_settings.jitterDb > 0)
        level += std::uniform_int_distribution<int>(-m_settings.jitterDb, m_settings.jitterDb)(m_random);
    return std::clamp(level, WeakestLevelDbm, StrongestLevelDbm);
}

int LevelModel::steadyLevelAt(double mhz, const std::optional<Moment> &moment) const
{
    int level = m_settings.noiseFloorDbm;
    for (const Carrier &carrier : m_settings.carriers) {
        if (moment && !carrier.onAirAt(*moment))
            continue;
        // The width is centred: 0.4 MHz at 902.2 covers 902.0 to 902.4, edges included.
        if (std::abs(mhz - carrier.centreMhz) <= carrier.widthMhz / 2 + FrequencyToleranceMhz)
            level = std::max(level, carrier.levelDbm);
    }
    return std::clamp(level, WeakestLevelDbm, StrongestLevelDbm);
}

}  // namespace radiosim
