#pragma once

#include "analyzer/Traces.h"

#include <QtGlobal>

#include <optional>
#include <vector>

class RecordingReader;
struct ScanRecord;

// The weakest measured reading per step since the last reset: 0 where none came yet.
class MinHold {
public:
    void reset() { m_levels.fill(0); }
    void add(int step, uint8_t level);
    void addPass(const StepLevels &levels);
    const StepLevels &levels() const { return m_levels; }

private:
    StepLevels m_levels{};
};

// What the analyzer needs of the passes before any pass k of a recording without reading them
// all again: after every 1,024 passes, the weakest last level per step so far and the strongest
// of those 1,024 passes. So the min hold of passes 1...k reads at most 1,023 records beside one
// checkpoint, and memory grows by 384 bytes a checkpoint (375 kB for a million passes).
// Built by feeding the passes in file order, in one reading of the file or as a scan adds them.
class RecordingHoldIndex {
public:
    static constexpr qint64 CheckpointEvery = 1024;

    void clear();
    void add(const ScanRecord &record);
    qint64 passes() const { return m_passes; }
    size_t memoryBytes() const;

    // The weakest last level per step over passes 1...k of the recording `reader` has open (the
    // file the index was built from); nullopt when k is not a pass of the index or a read fails.
    std::optional<StepLevels> minHold(RecordingReader &reader, qint64 k) const;

    // For each (step, level): the latest of passes 1...k whose last level at the step is that
    // level or stronger, or 0 when none is. The pass in which the peak trace reached its level.
    std::vector<qint64> passesOfReadings(RecordingReader &reader, qint64 k,
                                         const std::vector<std::pair<int, uint8_t>> &readings) const;

private:
    std::vector<StepLevels> m_weakestSoFar;    // after checkpoint c: over passes 1...(c + 1) * 1024
    std::vector<StepLevels> m_blockStrongest;  // passes c * 1024 + 1 ... (c + 1) * 1024 alone
    StepLevels m_weakest{}, m_strongest{};
    qint64 m_passes = 0;
};
