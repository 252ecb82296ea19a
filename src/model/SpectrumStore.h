#pragma once

#include "Bands.h"

#include <array>
#include <cstdint>

// One frequency step: levels are magnitudes in dB below 0 dBm.
struct SpectrumEntry {
    int16_t Last = 0;
    int16_t Peak = 0;
    int32_t Sum = 0;
    int32_t Count = 0;
    bool operator==(const SpectrumEntry &) const = default;
};

// A step as a recorded pass holds it: its average counts as one reading,
// so it shows as recorded during a scan and outside one.
inline SpectrumEntry recordedEntry(uint8_t last, uint8_t peak, uint8_t average)
{
    return {last, peak, average, 1};
}

// Every step of the band, 895.8 to 934.0 MHz, indexed by step. A step index
// from outside (a reply's frequency, the pointer's column) may be anything,
// so access is checked: there is no entry outside 0-191.
class SpectrumStore {
public:
    static constexpr int StepCount = Band::StepCount;

    // All entries back to zero, as a freshly allocated store.
    void clear() { m_entries.fill(SpectrumEntry{}); }

    SpectrumEntry *entry(int channelIndex)
    {
        return isStepIndex(channelIndex) ? &m_entries[static_cast<size_t>(channelIndex)] : nullptr;
    }
    const SpectrumEntry *entry(int channelIndex) const
    {
        return isStepIndex(channelIndex) ? &m_entries[static_cast<size_t>(channelIndex)] : nullptr;
    }

private:
    std::array<SpectrumEntry, StepCount> m_entries{};
};
