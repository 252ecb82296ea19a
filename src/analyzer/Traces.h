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

// The four traces of the analyzer: the shown pass's last levels, the peak and average traces,
// and the weakest reading per step (min hold).
struct AnalyzerTraces {
    StepLevels last{}, peak{}, average{}, min{};
    bool operator==(const AnalyzerTraces &) const = default;
};

enum class TraceKind { Last, Peak, Average, Min };

inline const StepLevels &traceLevels(const AnalyzerTraces &traces, TraceKind kind)
{
    switch (kind) {
    case TraceKind::Peak: return traces.peak;
    case TraceKind::Average: return traces.average;
    case TraceKind::Min: return traces.min;
    case TraceKind::Last: break;
    }
    return traces.last;
}

// Which traces are drawn.
struct TraceSwitches {
    bool last = true, peak = true, average = false, min = false;
    bool operator==(const TraceSwitches &) const = default;
};
