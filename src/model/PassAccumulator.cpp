/*
 * Collects readings as positive magnitudes below 0 dBm, so a smaller number is a stronger signal.
 * Each usable reading updates the step's running figures in the store and then its bytes in the
 * current pass. Requested resets wait for completePass, while a new scan resets at once.
 */
#include "PassAccumulator.h"

#include <cstdlib>

std::optional<int> PassAccumulator::takeReading(int step, int levelDbm, int attenuation)
{
    SpectrumEntry *entry = m_store.entry(step);
    if (!entry)
        return std::nullopt;
    const int received = std::abs(levelDbm);
    if (received < 1 || received > HighestUsableMagnitude) {
        // Only the pass gets the marker; the store keeps the step's earlier figures.
        markNotMeasured(step, PassLevels::NoReading);
        return std::nullopt;
    }
    // Attenuation makes the level stronger: -85 dBm with 30 dB is kept as 55. A negative
    // attenuation counts as 0.
    const int magnitude = std::max(received - std::max(attenuation, 0), StrongestMagnitude);

    entry->Last = static_cast<int16_t>(magnitude);
    entry->Sum += magnitude;
    entry->Count += 1;
    // A peak of 0 means none yet; otherwise the smaller magnitude wins.
    if (entry->Peak == 0 || entry->Peak > magnitude)
        entry->Peak = static_cast<int16_t>(magnitude);
    // Count was just raised, so the division is never by zero. It drops the fraction: 85 and 86
    // average to 85.
    m_pass.set(step, static_cast<uint8_t>(entry->Last), static_cast<uint8_t>(std::abs(entry->Peak)),
               static_cast<uint8_t>(entry->Sum / entry->Count));
    return magnitude;
}

void PassAccumulator::markNotMeasured(int step, uint8_t marker)
{
    m_pass.mark(step, marker);
}

PassLevels PassAccumulator::takePass()
{
    return std::exchange(m_pass, PassLevels{});
}

void PassAccumulator::requestPeakReset()
{
    m_peakResetPending = true;
    emit peakResetPendingChanged(true);
}

void PassAccumulator::requestAverageReset()
{
    m_averageResetPending = true;
    emit averageResetPendingChanged(true);
}

void PassAccumulator::completePass(int lowerLevelLimitDbm)
{
    if (m_peakResetPending)
        resetPeaks(lowerLevelLimitDbm);
    if (m_averageResetPending)
        resetAverages();
    ++m_averagePassCount;
}

void PassAccumulator::resetForScan(int lowerLevelLimitDbm)
{
    // Drops levels left by a pass that was never taken.
    m_pass = PassLevels{};
    resetPeaks(lowerLevelLimitDbm);
    resetAverages();
}

void PassAccumulator::resetPeaks(int lowerLevelLimitDbm)
{
    // A limit of -120 starts every peak at 120, so a reading of 130 leaves it and one of 90
    // replaces it.
    const auto floor = static_cast<int16_t>(std::abs(lowerLevelLimitDbm));
    for (int step = 0; step < SpectrumStore::StepCount; ++step)
        m_store.entry(step)->Peak = floor;
    m_peakResetPending = false;
    emit peakResetPendingChanged(false);
}

void PassAccumulator::resetAverages()
{
    for (int step = 0; step < SpectrumStore::StepCount; ++step) {
        m_store.entry(step)->Sum = 0;
        m_store.entry(step)->Count = 0;
    }
    m_averagePassCount = 1;
    m_averageResetPending = false;
    emit averageResetPendingChanged(false);
}

void PassAccumulator::clear()
{
    // Only the store is emptied; the running pass, pass count and pending resets stay.
    m_store.clear();
}

void PassAccumulator::showRecordedStep(int step, uint8_t last, uint8_t peak, uint8_t average)
{
    if (SpectrumEntry *entry = m_store.entry(step)) {
        entry->Last = last;
        entry->Peak = peak;
        entry->Sum = average;
    }
}
