#pragma once

#include "model/Bands.h"
#include "recordings/Occupancy.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

using GroupFlags = std::array<bool, Band::ChannelGroups.size()>;

// One channel group's figures over the passes so far, exactly those of the occupancy report.
struct GroupAdvice {
    int group = 0;  // 0 "Lo 1" ... 11 "Hi 2"
    OccupancyFigures figures;
    bool usable = false;  // inside the frequency limits
    // 1 for the cleanest of the groups measured inside the limits; 0 for the others, which
    // come after them.
    int rank = 0;
    // How far the nearest busy step beyond the group's edges lies, in MHz; none within a
    // group's width of it when nullopt.
    std::optional<double> nearestBusyMHz;
};

// A step counts as busy beside a group when it is at or above the threshold in at least this
// share of its passes.
constexpr double BusyStepPercent = 10.0;

// The twelve groups, cleanest first: those measured inside the limits, ranked, then those
// measured outside them, then those never measured (inside the limits first). Among each, the share of passes
// at or above the threshold, then the 90th percentile, median and maximum decide, the weaker first; where
// those tie, the group farther from a busy step, then the band order.
std::vector<GroupAdvice> channelAdvice(const OccupancyReport &report, const GroupFlags &usable);

// One sentence naming the cleanest group and the figures it was chosen by, the level offset
// added to its levels.
QString adviceSentence(const std::vector<GroupAdvice> &advice, const OccupancyReport &report,
                       double levelOffsetDb = 0);

// The groups that lie wholly inside frequency limits given in tenths of a MHz.
GroupFlags groupsInsideLimits(int lowTenths, int highTenths);

QString groupRangeText(int group);  // "902.2-905.2"
