/*
 * Ranks channel groups by how little they are occupied and tells which of them fit the frequency
 * limits. The ranking reads the figures of an occupancy report as they are; the limits mark a
 * group as usable or not but do not move it in the order.
 */
#include "analyzer/ChannelAdvice.h"

#include <algorithm>
#include <tuple>

namespace {

// Smaller is cleaner; a figure missing sorts after every level.
int cleanKey(const std::optional<int> &dbm)
{
    // Levels must stay below 1 dBm for a missing figure to sort last.
    return dbm ? *dbm : 1;
}

}  // namespace

std::vector<GroupAdvice> channelAdvice(const OccupancyReport &report, const GroupFlags &usable)
{
    std::vector<GroupAdvice> advice;
    for (size_t g = 0; g < report.groups.size(); ++g)
        advice.push_back({int(g), report.groups[g], usable[g]});
    std::stable_sort(advice.begin(), advice.end(), [](const GroupAdvice &a, const GroupAdvice &b) {
        const OccupancyFigures &x = a.figures, &y = b.figures;
        auto key = [](const OccupancyFigures &f) {
            // Tuples compare field by field and false sorts before true, so a group with measured
            // passes comes first whatever its levels.
            return std::make_tuple(f.passesMeasured == 0, f.percentAtOrAbove(), cleanKey(f.percentile90Dbm),
                                   cleanKey(f.medianDbm), cleanKey(f.maxDbm));
        };
        return key(x) < key(y);
    });
    return advice;
}

GroupFlags groupsInsideLimits(int lowTenths, int highTenths)
{
    GroupFlags inside{};
    for (size_t g = 0; g < Band::ChannelGroups.size(); ++g) {
        const auto &group = Band::ChannelGroups[g];
        // Both ends must fit; a group cut by a limit does not count.
        inside[g] = tenthsOf(group.firstStep) >= lowTenths && tenthsOf(group.lastStep()) <= highTenths;
    }
    return inside;
}

QString groupRangeText(int group)
{
    if (group < 0 || group >= int(Band::ChannelGroups.size()))
        return {};
    const auto &g = Band::ChannelGroups[size_t(group)];
    return QString::fromLatin1(Band::stepMHzText(g.firstStep) + '-' + Band::stepMHzText(g.lastStep()));
}
