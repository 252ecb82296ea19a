#pragma once

#include "alarms/LimitMask.h"
#include "recordings/LevelStatistics.h"

#include <optional>

// The three ways the analyzer and the tools make a mask, each with the default rule.

constexpr double DefaultMaskMarginDb = 6.0;

// One level across the band.
LimitMask flatMask(double dbm);

// A level per channel group; the groups left out are not watched.
LimitMask groupMask(const GroupMaskLevels &levels);

// From a recording's statistics: a point at every step it measured, at the step's 90th
// percentile or strongest last level plus the margin (held inside the levels a mask takes).
// Steps it never measured take the mask's line between their neighbours. nullopt when it
// measured no step at all.
enum class MaskStatistic { Percentile90, Strongest };
std::optional<LimitMask> maskFromStatistics(const LevelStatistics &statistics, MaskStatistic statistic,
                                            double marginDb = DefaultMaskMarginDb);
// The same from the magnitudes the statistics gave per step (NoSamples where none).
std::optional<LimitMask> maskFromLevels(const std::array<uint8_t, Band::StepCount> &magnitudes,
                                        double marginDb = DefaultMaskMarginDb);
