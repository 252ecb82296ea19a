/*
 * Counts level magnitudes in histograms and draws counts, percentiles and maxima from them. A
 * smaller magnitude is a stronger level, so scans from the strongest run upwards from 1 and
 * percentile() runs downwards from 199. LevelStatistics feeds each step's histogram and, through
 * groupLevels(), each group's; levelFigures() then turns magnitudes back into dBm.
 */
#include "recordings/LevelStatistics.h"

#include <algorithm>
#include <cmath>

int weakestMagnitudeAtOrAbove(double thresholdDbm)
{
    // Clamping before the cast keeps the result a usable limit: a threshold of 5 dBm gives 0,
    // which no level meets, and -250 gives 199, which every measured level meets.
    return int(std::clamp(std::floor(-thresholdDbm), 0.0, double(LevelHistogram::WeakestMagnitude)));
}

void LevelHistogram::merge(const LevelHistogram &other)
{
    for (size_t magnitude = 0; magnitude < m_counts.size(); ++magnitude)
        m_counts[magnitude] += other.m_counts[magnitude];
    // percentile() takes its rank from the sample total, so it must grow in step with the counts.
    m_samples += other.m_samples;
}

qint64 LevelHistogram::countAtOrStronger(int magnitude) const
{
    qint64 total = 0;
    for (int m = 1; m <= std::min(magnitude, WeakestMagnitude); ++m)
        total += m_counts[size_t(m)];
    return total;
}

std::optional<int> LevelHistogram::percentile(int percent) const
{
    if (m_samples == 0 || percent < 1 || percent > 100)
        return std::nullopt;
    // Integer ceiling of p * n / 100. For magnitudes 100, 90, 80 and 70, p 50 gives (200 + 99) /
    // 100 = 2 and so 90; p 90 gives rank 4 and so 70.
    const qint64 rank = (qint64(percent) * m_samples + 99) / 100;
    qint64 seen = 0;
    for (int magnitude = WeakestMagnitude; magnitude >= 1; --magnitude) {
        seen += m_counts[size_t(magnitude)];
        if (seen >= rank)
            return magnitude;
    }
    return std::nullopt;
}

std::optional<int> LevelHistogram::strongest() const
{
    for (int magnitude = 1; magnitude <= WeakestMagnitude; ++magnitude) {
        if (m_counts[size_t(magnitude)] > 0)
            return magnitude;
    }
    return std::nullopt;
}

LevelFigures levelFigures(const LevelHistogram &histogram)
{
    const auto dbm = [](std::optional<int> magnitude) {
        return magnitude ? std::optional<int>(-*magnitude) : std::nullopt;
    };
    return {histogram.samples(), dbm(histogram.median()), dbm(histogram.percentile(90)),
            dbm(histogram.strongest())};
}

std::array<uint8_t, Band::ChannelGroups.size()>
groupLevels(const std::array<uint8_t, Band::StepCount> &levels)
{
    std::array<uint8_t, Band::ChannelGroups.size()> groups{};
    for (size_t group = 0; group < groups.size(); ++group) {
        uint8_t strongest = 0;
        for (size_t step = group * Band::StepsPerGroup; step < (group + 1) * Band::StepsPerGroup; ++step) {
            const uint8_t level = levels[step];
            // 0 stands for nothing found yet, which is free for that use because it is no measured
            // level: 90, 0, 85 gives 85.
            if (stepState(level) == StepState::Measured && (strongest == 0 || level < strongest))
                strongest = level;
        }
        groups[group] = strongest;
    }
    return groups;
}

LevelStatistics::LevelStatistics(qint64 firstPass, qint64 lastPass)
    : m_firstPass(firstPass), m_lastPass(lastPass)
{}

std::array<uint8_t, Band::ChannelGroups.size()>
LevelStatistics::addPass(const std::array<uint8_t, Band::StepCount> &lastLevels)
{
    ++m_passes;
    for (size_t step = 0; step < lastLevels.size(); ++step)
        m_steps[step].add(lastLevels[step]);
    const auto groups = groupLevels(lastLevels);
    for (size_t group = 0; group < m_groups.size(); ++group)
        m_groups[group].add(groups[group]);
    return groups;
}

bool LevelStatistics::add(const ScanRecord &record, const PassContext &pass)
{
    // Both ends are inclusive. The range is checked here alone, so a direct call of addPass()
    // counts its pass whatever the limits.
    if (pass.position >= m_firstPass && pass.position <= m_lastPass)
        addPass(record.LastLevels);
    return true;
}

std::array<uint8_t, Band::StepCount> LevelStatistics::percentileLevels(int percent) const
{
    std::array<uint8_t, Band::StepCount> levels{};
    // A percent outside 1-100 has no percentile and so gives NoSamples at every step; real
    // magnitudes end at 199 and fit the byte.
    for (size_t step = 0; step < levels.size(); ++step)
        levels[step] = uint8_t(m_steps[step].percentile(percent).value_or(NoSamples));
    return levels;
}

std::array<uint8_t, Band::StepCount> LevelStatistics::strongestLevels() const
{
    std::array<uint8_t, Band::StepCount> levels{};
    for (size_t step = 0; step < levels.size(); ++step)
        levels[step] = uint8_t(m_steps[step].strongest().value_or(NoSamples));
    return levels;
}
