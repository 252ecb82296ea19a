/*
 * Computes the level reported at a frequency: the stronger of the noise floor and the carriers
 * covering it, plus seeded jitter, clamped to the allowed range.
 */
#include "level_model.h"

#include <algorithm>
#include <cmath>

namespace radiosim {

namespace {
// Frequencies arrive as decimal text; this absorbs the binary rounding of "902.2".
constexpr double kFrequencyToleranceMhz = 0.001;
} // namespace

LevelModel::LevelModel(LevelSettings settings)
    : settings_(std::move(settings)), random_(settings_.seed)
{
}

int LevelModel::levelAt(double mhz)
{
    int level = settings_.noiseFloorDbm;
    for (const Carrier &carrier : settings_.carriers) {
        if (std::abs(mhz - carrier.centreMhz) <= carrier.widthMhz / 2 + kFrequencyToleranceMhz)
            level = std::max(level, carrier.levelDbm);
    }
    // Added after the maximum, so the bare noise floor jitters too; each such call advances the
    // generator.
    if (settings_.jitterDb > 0)
        level += std::uniform_int_distribution<int>(-settings_.jitterDb, settings_.jitterDb)(random_);
    return std::clamp(level, kWeakestLevelDbm, kStrongestLevelDbm);
}

} // namespace radiosim
