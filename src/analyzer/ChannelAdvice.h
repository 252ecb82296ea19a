#pragma once

#include "model/Bands.h"
#include "recordings/Occupancy.h"

#include <QString>

#include <array>
#include <vector>

using GroupFlags = std::array<bool, Band::ChannelGroups.size()>;

// One channel group's figures over the passes so far, exactly those of the occupancy report.
struct GroupAdvice {
    int group = 0;  // 0 "Lo 1" ... 11 "Hi 2"
    OccupancyFigures figures;
    bool usable = false;  // inside the frequency limits
};

// The twelve groups, cleanest first: those measured before those never measured, then by the
// share of passes at or above the threshold, then by their 90th percentile, median and
// maximum, the weaker first; the band order among equals.
std::vector<GroupAdvice> channelAdvice(const OccupancyReport &report, const GroupFlags &usable);

// The groups that lie wholly inside frequency limits given in tenths of a MHz.
GroupFlags groupsInsideLimits(int lowTenths, int highTenths);

QString groupRangeText(int group);  // "902.2-905.2"
