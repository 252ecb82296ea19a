#pragma once

#include <QString>
#include <cstdint>

// Arithmetic of the frequency axis. Frequencies are tenths of a MHz (8958 is
// 895.8 MHz), lengths twips.

// What each of the three positions of the limit spinners selects.
struct LowerLimitChoice {
    int16_t tenths;
    int16_t lowBandSteps;
};
LowerLimitChoice LowerLimitAt(int position);
int16_t UpperLimitAt(int position);

constexpr int StepsPerGroup = 16;

// Plot columns for a span: one per step, and a spare one at the right for
// every span but the default.
int ColumnCount(int lowTenths, int highTenths);

// Width of one column so that the columns fill about the given plot width.
// Never below one twip, so nothing mapping a position to a column divides
// by zero, even before the window is laid out.
int StepWidthFor(int plotWidth, int columns);

// Index of the rightmost group box: 7 (Grp 8), 8 (Hi 1) or 9 (Hi 2).
int LastGroupIndex(int highTenths);

// Caption and tooltip of group box i: 0 "Grp 1" ... 7 "Grp 8", 8 "Hi 1",
// 9 "Hi 2"; tooltips such as "902.2 mHz - 905.2 mHz".
QString GroupCaption(int index);
QString GroupToolTip(int index);
