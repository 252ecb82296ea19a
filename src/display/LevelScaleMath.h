#pragma once

#include "platform/Twips.h"

#include <QString>
#include <vector>

// Arithmetic of the level scale: a grid line every 5 dB between the upper
// limit at the plot's top edge and the lower limit at its bottom edge.
// Limits are negative dBm, lengths twips.

// Number of 5 dB divisions of the span, rounded halves to even.
int levelDivisions(int upper, int lower);

// Height of one division, rounded to a whole twip.
int levelGridStep(int plotHeight, int divisions);

// The level that grid line i marks, as its label shows it: "-45" for line 1
// below an upper limit of -40.
QString levelLabelText(int upper, int line);

// A label's place: its right edge 90 twips left of the plot, its middle on
// its grid line.
int levelLabelLeft(int plotLeft, int labelWidth);
int levelLabelTop(int plotTop, int gridStep, int line, int labelHeight);

// The grid line drawn black, so the eye can count lines from the top.
constexpr int BlackGridLine = 5;

// Plot height for one dB of the span, as single precision.
float twipsPerDbFor(int plotHeight, int upper, int lower);
float pixelsPerDbFor(float twipsPerDb, double twipsPerPixelY);

// The level lines 1 ... divisions - 1 across the plot, line i at step x i,
// from one twip inside the left edge to one inside the right.
std::vector<TwipsRect> levelLineRects(int plotWidth, int gridStep, int divisions, int onePixelX,
                                      int onePixelY);
