#pragma once

#include <cstdint>

// How the plot maps steps to columns and levels to heights. The frequency
// axis writes the column part and the level scale the level part on every
// rebuild; whatever draws on the plot or maps the pointer back to a step
// reads it.
struct PlotGeometry {
    // Steps shown left of 902.2 MHz: 0, 16 or 32.
    int16_t LowBandSteps = 0;
    // Width of one step column and of one 16-step group, twips.
    int32_t StepWidth = 0;
    int32_t GroupWidth = 0;
    // Blank pixels at the right of each bar column.
    int16_t BarGap = 0;
    // Plot height for one dB of the level span, in twips and in pixels.
    float TwipsPerDb = 0.0F;
    float PixelsPerDb = 0.0F;
};
