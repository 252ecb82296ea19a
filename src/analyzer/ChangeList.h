#pragma once

#include "analyzer/Measurements.h"
#include "analyzer/Traces.h"

#include <optional>
#include <vector>

// What changed since a reference: the shown last trace against the reference's 90th percentile
// of the last levels (LevelStatistics::percentileLevels(90)).

constexpr double DefaultChangeThresholdDb = 6;

// A step that rose above the reference by more than the threshold.
struct LevelChange {
    int step = 0;
    int referenceDbm = 0, nowDbm = 0;
    int differenceDb = 0;  // now minus reference
    bool operator==(const LevelChange &) const = default;
};

// Now minus the reference at a step, in dB; nullopt unless both hold a reading there.
std::optional<int> levelDifferenceDb(const StepLevels &now, const StepLevels &reference, int step);

// The steps of the range whose difference exceeds the threshold, in band order.
std::vector<LevelChange> levelChanges(const StepLevels &now, const StepLevels &reference,
                                      double thresholdDb = DefaultChangeThresholdDb, StepRange range = {});
