#pragma once

#include "model/Bands.h"
#include "recordings/ScanRecord.h"

#include <array>
#include <cstdint>
#include <optional>

// One level byte per step, as the recordings hold them: a magnitude 1-199 (85 is -85 dBm) is a
// measured level, every other byte is no reading.
using StepLevels = std::array<uint8_t, Band::StepCount>;

constexpr bool isMeasured(uint8_t level)
{
    return stepState(level) == StepState::Measured;
}

// The dBm of a measured level byte.
constexpr std::optional<int> levelDbm(uint8_t level)
{
    return isMeasured(level) ? std::optional<int>(-int(level)) : std::nullopt;
}

// Tenths of a dB below 0 dBm, as the main window's readout gives an average: 578 is -57.8 dBm;
// 0 is no reading.
using StepTenths = std::array<int16_t, Band::StepCount>;

constexpr int16_t tenthsOfLevel(uint8_t level)
{
    return isMeasured(level) ? int16_t(level * 10) : int16_t(0);
}

inline StepTenths tenthsOfLevels(const StepLevels &levels)
{
    StepTenths tenths{};
    for (size_t step = 0; step < levels.size(); ++step)
        tenths[step] = tenthsOfLevel(levels[step]);
    return tenths;
}

constexpr std::optional<double> tenthsDbm(int16_t tenths)
{
    return tenths > 0 ? std::optional<double>(-tenths / 10.0) : std::nullopt;
}

// The four traces of the analyzer: the shown pass's last levels, the peak and average traces,
// and the weakest reading per step (min hold). The average is the scan's own to 0.1 dB; a pass
// looked back at has only what its record keeps, the whole dB below the average.
struct AnalyzerTraces {
    StepLevels last{}, peak{};
    StepTenths average{};
    StepLevels min{};
    bool averageOfRecord = false;
    bool operator==(const AnalyzerTraces &) const = default;
};

// Which traces are drawn.
struct TraceSwitches {
    bool last = true, peak = true, average = false, min = false;
    bool operator==(const TraceSwitches &) const = default;
};
