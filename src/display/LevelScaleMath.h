#pragma once

#include <QString>

// Arithmetic of the level scale: a grid line every 5 dB between the upper
// limit at the plot's top edge and the lower limit at its bottom edge.
// Limits are negative dBm, lengths twips.

// Number of 5 dB divisions of the span, rounded halves to even.
int LevelDivisions(int upper, int lower);

// Height of one division, rounded to a whole twip.
int LevelGridStep(int plotHeight, int divisions);

// The level that grid line i marks, as its label shows it: "-45" for line 1
// below an upper limit of -40.
QString LevelLabelText(int upper, int line);

// A label's place: its right edge 90 twips left of the plot, its middle on
// its grid line.
int LevelLabelLeft(int plotLeft, int labelWidth);
int LevelLabelTop(int plotTop, int gridStep, int line, int labelHeight);

// The grid line drawn black, so the eye can count lines from the top.
constexpr int BlackGridLine = 5;

// Plot height for one dB of the span, as single precision.
float TwipsPerDbFor(int plotHeight, int upper, int lower);
float PixelsPerDbFor(float twipsPerDb, double twipsPerPixelY);
