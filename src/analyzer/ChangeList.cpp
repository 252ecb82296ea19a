/*
 * Compares two sets of levels step by step; the single-step difference also decides which steps
 * the list admits.
 */
#include "analyzer/ChangeList.h"

#include <algorithm>

std::optional<int> levelDifferenceDb(const StepLevels &now, const StepLevels &reference, int step)
{
    if (!isStepIndex(step) || !isMeasured(now[size_t(step)]) || !isMeasured(reference[size_t(step)]))
        return std::nullopt;
    // Levels are stored as dBm without the minus sign, so the subtraction runs backwards: a stored
    // 90 against a reference of 100 is -90 against -100 dBm, a rise of 10.
    return int(reference[size_t(step)]) - int(now[size_t(step)]);
}

std::vector<LevelChange> levelChanges(const StepLevels &now, const StepLevels &reference, double thresholdDb,
                                      StepRange range)
{
    std::vector<LevelChange> changes;
    const StepRange steps = range.inBand();
    for (int step = steps.first; step <= steps.last; ++step) {
        const std::optional<int> difference = levelDifferenceDb(now, reference, step);
        if (difference && *difference > thresholdDb)
            changes.push_back({step, -int(reference[size_t(step)]), -int(now[size_t(step)]), *difference});
    }
    return changes;
}
