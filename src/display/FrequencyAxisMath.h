#pragma once

#include "platform/Twips.h"

#include <QString>
#include <vector>

// Arithmetic of the frequency axis. Frequencies are tenths of a MHz (8958 is
// 895.8 MHz), lengths twips.

// Plot columns for a span: one per step, and a spare one at the right for
// every span but the default.
int columnCount(int lowTenths, int highTenths);

// Width of one column so that the columns fill about the given plot width.
// Never below one twip, so nothing mapping a position to a column divides
// by zero, even before the window is laid out.
int stepWidthFor(int plotWidth, int columns);

// Index of the rightmost group box: 7 (Grp 8), 8 (Hi 1) or 9 (Hi 2).
int lastGroupIndex(int highTenths);

// Caption and tooltip of group box i: 0 "Grp 1" ... 7 "Grp 8", 8 "Hi 1",
// 9 "Hi 2"; tooltips such as "902.2 mHz - 905.2 mHz".
QString groupCaption(int index);
QString groupToolTip(int index);

// The group boundary lines: one pixel left of the right edge of every group
// but the last, the low bands' included, from the plot's top to its bottom.
std::vector<TwipsRect> boundaryLineRects(int lowBandSteps, int groupWidth, int lastGroup, int plotHeight,
                                         int onePixelX);

// Where the boxes of one row go, left to right: each at its wanted left
// where it fits; one that would run into the box before it moves right,
// a gap clear of it; and when the row then passes the right limit, boxes
// move left from the end until it ends there.
std::vector<int> rowLefts(const std::vector<int> &wantedLefts, const std::vector<int> &widths, int gap,
                          int rightLimit);
