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

// Where the average trace comes from: the scan's own average since the reset, to 0.1 dB; the
// record of a pass looked back at, which keeps the whole dB below it; or the analyzer's own
// averaging over passes, in whole dB.
enum class AverageSource { Scan, Record, Analyzer };

// The four traces of the analyzer: the shown pass's last levels, the peak and average traces,
// and the weakest reading per step (min hold).
struct AnalyzerTraces {
    StepLevels last{}, peak{};
    StepTenths average{};
    StepLevels min{};
    AverageSource averageSource = AverageSource::Scan;
    // A recording compared with: its 90th percentile and its maximum; 0 where none.
    StepLevels reference{}, referenceMax{};
    bool operator==(const AnalyzerTraces &) const = default;
};

// Which traces are drawn; in the difference view, the last trace less the reference alone.
struct TraceSwitches {
    bool last = true, peak = true, average = false, min = false;
    bool reference = false, difference = false;
    bool operator==(const TraceSwitches &) const = default;
};
