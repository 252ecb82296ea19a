/*
 * Keeps the weakest level per step, either live in MinHold or for a recording in
 * RecordingHoldIndex, which can answer for any earlier pass. Levels are magnitudes, so weaker
 * means a larger number, and a held 0 means nothing was measured yet. The index takes a snapshot
 * after each full block of passes; its queries start from those snapshots and read from the file
 * just the passes that they cannot settle. Passes count from 1, and the reader must have open the
 * same recording that was fed to add.
 */
#include "analyzer/MinHold.h"

#include "recordings/RecordingReader.h"

#include <algorithm>

namespace {

void keepWeakest(uint8_t &held, uint8_t level)
{
    // The test for 0 lets the first reading in: 0 then 90 holds 90, a later 80 changes nothing,
    // and 100 replaces it.
    if (isMeasured(level) && (held == 0 || level > held))
        held = level;
}

void keepStrongest(uint8_t &held, uint8_t level)
{
    if (isMeasured(level) && (held == 0 || level < held))
        held = level;
}

bool reaches(uint8_t reading, uint8_t level)
{
    return isMeasured(reading) && reading <= level;
}

}  // namespace

void MinHold::add(int step, uint8_t level)
{
    if (isStepIndex(step))
        keepWeakest(m_levels[size_t(step)], level);
}

void MinHold::addPass(const StepLevels &levels)
{
    for (size_t step = 0; step < levels.size(); ++step)
        keepWeakest(m_levels[step], levels[step]);
}

void RecordingHoldIndex::clear()
{
    m_weakestSoFar.clear();
    m_blockStrongest.clear();
    m_weakest.fill(0);
    m_strongest.fill(0);
    m_passes = 0;
}

void RecordingHoldIndex::add(const ScanRecord &record)
{
    for (size_t step = 0; step < record.LastLevels.size(); ++step) {
        keepWeakest(m_weakest[step], record.LastLevels[step]);
        keepStrongest(m_strongest[step], record.LastLevels[step]);
    }
    // The pass is folded in before it is counted, so pass 1024 belongs to the first checkpoint.
    // Only the block's strongest levels start afresh afterwards; the weakest run on over the whole
    // recording.
    if (++m_passes % CheckpointEvery == 0) {
        m_weakestSoFar.push_back(m_weakest);
        m_blockStrongest.push_back(m_strongest);
        m_strongest.fill(0);
    }
}

size_t RecordingHoldIndex::memoryBytes() const
{
    return (m_weakestSoFar.capacity() + m_blockStrongest.capacity()) * sizeof(StepLevels);
}

std::optional<StepLevels> RecordingHoldIndex::minHold(RecordingReader &reader, qint64 k) const
{
    if (k < 1 || k > m_passes)
        return std::nullopt;
    // For k = 2500 this is 2: the snapshot at index 1 covers passes 1 to 2048, and passes 2049 to
    // 2500 are read. For k = 2048 the snapshot is already the answer and the loop reads nothing.
    const qint64 checkpoints = k / CheckpointEvery;
    StepLevels levels = checkpoints > 0 ? m_weakestSoFar[size_t(checkpoints - 1)] : StepLevels{};
    reader.rewindTo(checkpoints * CheckpointEvery + 1, k);
    ScanRecord record;
    for (qint64 n = checkpoints * CheckpointEvery + 1; n <= k; ++n) {
        if (!reader.next(record))
            return std::nullopt;
        for (size_t step = 0; step < levels.size(); ++step)
            keepWeakest(levels[step], record.LastLevels[step]);
    }
    return levels;
}

std::vector<qint64>
RecordingHoldIndex::passesOfReadings(RecordingReader &reader, qint64 k,
                                     const std::vector<std::pair<int, uint8_t>> &readings) const
{
    std::vector<qint64> passes(readings.size(), 0);
    k = std::min(k, m_passes);
    if (k < 1)
        return passes;
    // Passes first-last read once for every reading still looking, the latest match kept.
    auto search = [&](qint64 first, qint64 last, const std::vector<size_t> &looking) {
        reader.rewindTo(first, last);
        ScanRecord record;
        for (qint64 n = first; n <= last && reader.next(record); ++n) {
            for (const size_t i : looking) {
                const auto [step, level] = readings[i];
                if (isStepIndex(step) && reaches(record.LastLevels[size_t(step)], level))
                    passes[i] = n;
            }
        }
    };
    std::vector<size_t> all(readings.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // The tail block is read without consulting its strongest levels, which may not be stored yet
    // or may include passes after k. Subtracting 1 puts k = 2048 in block 1, passes 1025 to 2048,
    // rather than in an empty block 2.
    const qint64 tailBlock = (k - 1) / CheckpointEvery;  // the block holding pass k
    search(tailBlock * CheckpointEvery + 1, k, all);

    // The earlier blocks, latest first, each read only when its strongest reading is strong
    // enough for one of the readings still looking.
    for (qint64 block = std::min<qint64>(tailBlock, qint64(m_blockStrongest.size())) - 1; block >= 0;
         --block) {
        std::vector<size_t> looking;
        for (size_t i = 0; i < readings.size(); ++i) {
            const auto [step, level] = readings[i];
            // A reading matched in a later block is dropped from the search, so an earlier pass
            // cannot overwrite it.
            if (passes[i] == 0 && isStepIndex(step)
                && reaches(m_blockStrongest[size_t(block)][size_t(step)], level))
                looking.push_back(i);
        }
        if (!looking.empty())
            search(block * CheckpointEvery + 1, (block + 1) * CheckpointEvery, looking);
    }
    return passes;
}
