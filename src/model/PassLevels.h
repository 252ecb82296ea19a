#pragma once

#include "Bands.h"

#include <array>
#include <cstdint>

// The levels of the running pass, one byte per step kept at the step's own
// place, so a step without a usable reading never shifts the others: the
// last, peak and average magnitudes of a measured step, or the same marker
// in all three for a step that was not measured.
struct PassLevels {
    static constexpr uint8_t Unset = ' ';
    static constexpr uint8_t GroupOff = 200;
    static constexpr uint8_t OutsideLimits = 201;
    // A step whose reply gave no usable reading shows as not measured.
    static constexpr uint8_t NoReading = GroupOff;

    std::array<uint8_t, Band::StepCount> last;
    std::array<uint8_t, Band::StepCount> peak;
    std::array<uint8_t, Band::StepCount> average;

    PassLevels() { clear(); }

    void clear()
    {
        last.fill(Unset);
        peak.fill(Unset);
        average.fill(Unset);
    }
    void set(int step, uint8_t lastLevel, uint8_t peakLevel, uint8_t averageLevel)
    {
        if (!isStepIndex(step))
            return;
        last[static_cast<size_t>(step)] = lastLevel;
        peak[static_cast<size_t>(step)] = peakLevel;
        average[static_cast<size_t>(step)] = averageLevel;
    }
    void mark(int step, uint8_t marker) { set(step, marker, marker, marker); }
};
