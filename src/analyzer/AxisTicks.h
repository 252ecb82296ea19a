#pragma once

#include "analyzer/FrequencyView.h"

#include <QString>

#include <functional>
#include <vector>

// A tick of an axis: where it lies (pixels from the axis's start), the value it marks and its
// label, empty when the label would not fit.
struct AxisTick {
    double position = 0;
    double value = 0;
    QString label;
    bool operator==(const AxisTick &) const = default;
};

// How wide a label is drawn, in pixels.
using LabelWidth = std::function<int(const QString &)>;

// Ticks along the frequency axis of a plot `width` pixels wide: the finest of 0.2, 0.5, 1, 2,
// 5, 10 ... MHz whose labels, centred on their ticks, stay at least `gap` pixels apart. A label
// may reach `room` pixels past either end of the axis, no further.
std::vector<AxisTick> frequencyTicks(const FrequencyView &view, int width, const LabelWidth &labelWidth,
                                     int gap, int room);
// The step between those ticks, in MHz.
double frequencyTickStep(const FrequencyView &view, int width, const LabelWidth &labelWidth, int gap);

// Ticks along a level axis `height` pixels tall from `topDbm` at the top to `bottomDbm` at the
// bottom: the finest of 1, 2, 5, 10, 20, 50 ... dB whose labels, `labelHeight` tall and
// centred on their ticks, stay at least `gap` pixels apart.
std::vector<AxisTick> levelTicks(int topDbm, int bottomDbm, int height, int labelHeight, int gap);
int levelTickStep(int topDbm, int bottomDbm, int height, int labelHeight, int gap);
