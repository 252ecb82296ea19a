#pragma once

#include "model/SpectrumStore.h"

#include <QString>
#include <cstdint>
#include <optional>

// What decides whether the readout follows the pointer and what it reads:
// the scan and its passes, the recording on show.
struct ReadoutGate {
    bool scanActive = false;
    // The pass being measured, 1 for the first of a scan.
    int passCount = 0;
    // The passes of the recording open and shown; 0 when none is.
    int64_t recordsShown = 0;
};

// The readout stands still during a scan's first pass, and outside a scan
// unless a recording of at least one pass is shown.
bool readoutFollowsGate(const ReadoutGate &gate);

// Outside a scan there is nothing to read unless a recording of at least
// one pass is shown.
bool readoutHasValues(const ReadoutGate &gate);

// The step of the column under the pointer at x twips. stepWidth must be
// above 0. Columns left of the plot give steps below the first shown.
int readoutStep(int x, int stepWidth, int lowBandSteps);

// A step's frequency, "000.0": step 32 -> "902.2"; any step, also outside
// the band.
QString readoutFrequency(int step);

// A value in tenths as "#00.0": 852 -> "85.2", 5 -> "00.5", -12 -> "-01.2".
QString formatTenthsOfLevel(int64_t tenths);

// The average shown, in tenths, rounded half away from zero: Sum / Count
// while Count is above 0; otherwise the last level during a scan and Sum
// itself (a replayed pass's recorded average) outside one.
int64_t readoutAverageTenths(const SpectrumEntry &entry, bool scanActive);

// The readout naming no step: its four captions without values, as it
// starts.
QString readoutBlankText();

// The four lines of the readout, CR LF between them and none at the end.
// No entry (a step outside the store, such as the spare column right of
// 934.0): the blank readout, for no such step exists. A last level of 200
// or more marks a step that was not measured.
QString readoutText(int step, const std::optional<SpectrumEntry> &entry, bool scanActive);

// Where a box following the pointer goes, in twips of the plot: left of
// the pointer but never closer than 60 to the plot's right edge; its
// bottom 5 pixels above the pointer, or at 60 from the top when it would
// start above 120.
int readoutLeft(int x, int plotWidth, int boxWidth);
int readoutTop(int y, int boxHeight, double twipsPerPixelY);
