#pragma once

#include <array>
#include <cstdint>

// One frequency step: levels are magnitudes in dB below 0 dBm.
struct SpectrumEntry {
    int16_t Last = 0;
    int16_t Peak = 0;
    int32_t Sum = 0;
    int32_t Count = 0;
};

// Every step of the band, 895.8 to 934.0 MHz, indexed by ChannelIndex.
class SpectrumStore {
public:
    static constexpr int StepCount = 192;

    // All entries back to zero, as a freshly allocated store.
    void Recreate() { m_entries.fill(SpectrumEntry{}); }

    SpectrumEntry &operator[](int channelIndex) { return m_entries.at(channelIndex); }
    const SpectrumEntry &operator[](int channelIndex) const { return m_entries.at(channelIndex); }

private:
    std::array<SpectrumEntry, StepCount> m_entries{};
};
