/*
 * Builds limit masks from one flat level, from a level per channel group, or from a magnitude for
 * each step of the band; maskFromStatistics only picks which set of magnitudes maskFromLevels
 * turns into points.
 */
#include "alarms/MaskMaking.h"

#include <algorithm>

LimitMask flatMask(double dbm)
{
    return LimitMask({{Band::stepMHz(0), dbm}}, {}, {});
}

LimitMask groupMask(const GroupMaskLevels &levels)
{
    return LimitMask({}, levels, {});
}

std::optional<LimitMask> maskFromStatistics(const LevelStatistics &statistics, MaskStatistic statistic,
                                            double marginDb)
{
    constexpr int ReferencePercentile = 90;
    return maskFromLevels(statistic == MaskStatistic::Percentile90
                              ? statistics.percentileLevels(ReferencePercentile)
                              : statistics.strongestLevels(),
                          marginDb);
}

std::optional<LimitMask> maskFromLevels(const std::array<uint8_t, Band::StepCount> &magnitudes,
                                        double marginDb)
{
    std::vector<MaskPoint> points;
    for (int step = 0; step < Band::StepCount; ++step) {
        const uint8_t magnitude = magnitudes[static_cast<size_t>(step)];
        if (magnitude == LevelStatistics::NoSamples)
            continue;
        // A magnitude is the level without its minus sign: 96 with a margin of 6 gives -96 + 6 =
        // -90 dBm, while 3 would give +3 and needs the clamp.
        const double dbm = std::clamp(-magnitude + marginDb, LimitMask::WeakestDbm, LimitMask::StrongestDbm);
        points.push_back({Band::stepMHz(step), dbm});
    }
    if (points.empty())
        return std::nullopt;
    return LimitMask(std::move(points), {}, {});
}
