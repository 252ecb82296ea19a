#include "recordings/LevelStatistics.h"

#include "recordings/ScanRecord.h"

void LevelHistogram::add(uint8_t magnitude)
{
    if (stepState(magnitude) != StepState::Measured)
        return;
    ++m_counts[magnitude];
    ++m_samples;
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

LevelStatistics::LevelStatistics(qint64 firstPass, qint64 lastPass)
    : m_firstPass(firstPass), m_lastPass(lastPass)
{}

void LevelStatistics::addPass(const std::array<uint8_t, Band::StepCount> &lastLevels)
{
    ++m_passes;
    std::array<uint8_t, Band::ChannelGroups.size()> groupStrongest{};
    for (size_t step = 0; step < lastLevels.size(); ++step) {
        const uint8_t level = lastLevels[step];
        if (stepState(level) != StepState::Measured)
            continue;
        m_steps[step].add(level);
        uint8_t &strongest = groupStrongest[size_t(Band::groupOfStep(int(step)))];
        if (strongest == 0 || level < strongest)
            strongest = level;
    }
    for (size_t group = 0; group < m_groups.size(); ++group)
        m_groups[group].add(groupStrongest[group]);
}

bool LevelStatistics::add(const ScanRecord &record, const PassContext &pass)
{
    if (pass.position >= m_firstPass && pass.position <= m_lastPass)
        addPass(record.LastLevels);
    return true;
}

std::array<uint8_t, Band::StepCount> LevelStatistics::percentileLevels(int percent) const
{
    std::array<uint8_t, Band::StepCount> levels{};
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
