#pragma once

#include "model/Bands.h"
#include "recordings/RecordingRun.h"
#include "recordings/ScanRecord.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

// How often each measured level came, by magnitude (85 is -85 dBm). Level magnitudes are bytes,
// so the counts give exact percentiles of any number of readings in a fixed 1.6 kB.
class LevelHistogram {
public:
    static constexpr int WeakestMagnitude = 199;

    // Counts a measured level (1-199); every other byte is no reading and is left out.
    void add(uint8_t magnitude)
    {
        if (stepState(magnitude) == StepState::Measured) {
            ++m_counts[magnitude];
            ++m_samples;
        }
    }

    // Counts every sample of another histogram too, as a group's floor takes all its steps.
    void merge(const LevelHistogram &other);

    // Takes back a level added before, so the histogram of a window of passes follows the window
    // as it slides.
    void remove(uint8_t magnitude)
    {
        if (stepState(magnitude) == StepState::Measured && m_counts[magnitude] > 0) {
            --m_counts[magnitude];
            --m_samples;
        }
    }

    qint64 samples() const { return m_samples; }
    // Samples at the level of `magnitude` or stronger.
    qint64 countAtOrStronger(int magnitude) const;

    // Percentiles by nearest rank over the levels ordered from the weakest up: the p-th
    // percentile (1-100) is the level at rank ceil(p * n / 100), the weakest level that at
    // least p % of the samples do not exceed. Always a level that was measured; the median
    // (p 50) of an even count is the weaker of the two middle levels, p 100 the strongest.
    // Magnitudes; nullopt without samples or for p outside 1-100.
    std::optional<int> percentile(int percent) const;
    std::optional<int> median() const { return percentile(50); }
    std::optional<int> strongest() const;

private:
    std::array<qint64, WeakestMagnitude + 1> m_counts{};
    qint64 m_samples = 0;
};

// The magnitude of the weakest level at or above a threshold in dBm (-90 gives 90, -90.5 gives 90):
// a level is at or above the threshold when its magnitude is at most this.
int weakestMagnitudeAtOrAbove(double thresholdDbm);

// What the statistics say of one step or one channel group, in dBm.
struct LevelFigures {
    qint64 samples = 0;  // measured readings behind the figures
    std::optional<int> medianDbm, percentile90Dbm, maxDbm;
    bool operator==(const LevelFigures &) const = default;
};

LevelFigures levelFigures(const LevelHistogram &histogram);

// The level of each channel group in one pass: the strongest of its measured steps, 0 where
// none was measured.
std::array<uint8_t, Band::ChannelGroups.size()>
groupLevels(const std::array<uint8_t, Band::StepCount> &levels);

// The per-step statistics of the last levels of a recording's passes, and the same per channel
// group, where a group's level in a pass is the strongest of its measured steps (a carrier
// anywhere in the group occupies it). Steps not measured in a pass (group off, outside the
// limits, no reading, a byte out of range) add no sample.
//
// The records' peak and average levels are running figures since the last reset, so only the
// last levels are independent samples of the band. Memory is fixed (about 330 kB), whatever
// the number of passes. Fed a pass at a time, or as a sink of a reading of the recording, which
// then counts only the passes first-last (by their place in the file).
class LevelStatistics : public RecordSink {
public:
    static constexpr qint64 AllPasses = std::numeric_limits<qint64>::max();
    // A step without samples in percentileLevels() and strongestLevels(); no reading, as in
    // a trace.
    static constexpr uint8_t NoSamples = 0;

    explicit LevelStatistics(qint64 firstPass = 1, qint64 lastPass = AllPasses);

    // Hands back the groups' levels of the pass (groupLevels()).
    std::array<uint8_t, Band::ChannelGroups.size()>
    addPass(const std::array<uint8_t, Band::StepCount> &lastLevels);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override { return true; }
    QString errorString() const override { return {}; }

    qint64 passes() const { return m_passes; }  // passes counted
    const LevelHistogram &step(int step) const { return m_steps[size_t(step)]; }
    const LevelHistogram &group(int group) const { return m_groups[size_t(group)]; }
    LevelFigures stepFigures(int step) const { return levelFigures(this->step(step)); }
    LevelFigures groupFigures(int group) const { return levelFigures(this->group(group)); }

    // Per step the p-th percentile's magnitude (the reference trace: p 90), NoSamples where
    // the step was never measured.
    std::array<uint8_t, Band::StepCount> percentileLevels(int percent) const;
    // Per step the strongest magnitude, NoSamples where the step was never measured.
    std::array<uint8_t, Band::StepCount> strongestLevels() const;

private:
    qint64 m_firstPass, m_lastPass;
    qint64 m_passes = 0;
    std::array<LevelHistogram, Band::StepCount> m_steps;
    std::array<LevelHistogram, Band::ChannelGroups.size()> m_groups;
};
