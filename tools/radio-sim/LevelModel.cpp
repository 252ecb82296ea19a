/*
 * Computes the level at a frequency from noise floor, carriers and seeded jitter.
 */
#include "LevelModel.h"

#include <algorithm>
#include <cmath>

namespace radiosim {

namespace {
// Frequencies arrive as decimal text; this absorbs the binary rounding of "902.2".
constexpr double FrequencyToleranceMhz = 0.001;
}  // namespace

// The seed is read from the member, which is initialised first; the parameter has been moved from.
LevelModel::LevelModel(LevelSettings settings) : m_settings(std::move(settings)), m_random(m_settings.seed) {}

int LevelModel::levelAt(double mhz)
{
    int level = steadyLevelAt(mhz);
    if (m_settings.jitterDb > 0)
        level += std::uniform_int_distribution<int>(-m_settings.jitterDb, m_settings.jitterDb)(m_random);
    return std::clamp(level, WeakestLevelDbm, StrongestLevelDbm);
}

int LevelModel::steadyLevelAt(double mhz) const
{
    int level = m_settings.noiseFloorDbm;
    for (const Carrier &carrier : m_settings.carriers) {
        // A carrier at 902.2 that is 0.4 wide covers 902.0 to 902.4, edges included.
        if (std::abs(mhz - carrier.centreMhz) <= carrier.widthMhz / 2 + FrequencyToleranceMhz)
            level = std::max(level, carrier.levelDbm);
    }
    return std::clamp(level, WeakestLevelDbm, StrongestLevelDbm);
}

}  // namespace radiosim
