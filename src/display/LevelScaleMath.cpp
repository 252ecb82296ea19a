/*
 * Works out the level scale's divisions, line and label positions and dB factors from the limits
 * and the plot's size, with no state of its own.
 */
#include "LevelScaleMath.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int DbPerDivision = 5;
constexpr int LabelGap = 90;
}  // namespace

int levelDivisions(int upper, int lower)
{
    // Limits of -40 and -120 give 80 / 5 = 16 divisions.
    return roundHalfEven((upper - lower) / static_cast<double>(DbPerDivision));
}

int levelGridStep(int plotHeight, int divisions)
{
    // 3000 twips in 16 divisions are 187.5, rounded to 188.
    return roundHalfEven(static_cast<double>(plotHeight) / divisions);
}

QString levelLabelText(int upper, int line)
{
    return QString::number(upper - DbPerDivision * line);
}

int levelLabelLeft(int plotLeft, int labelWidth)
{
    return plotLeft - labelWidth - LabelGap;
}

int levelLabelTop(int plotTop, int gridStep, int line, int labelHeight)
{
    return roundHalfEven(plotTop + static_cast<double>(gridStep) * line - labelHeight / 2.0);
}

float twipsPerDbFor(int plotHeight, int upper, int lower)
{
    // The limits are negative, so their magnitudes give a positive span, 120 - 40 = 80; they must
    // differ.
    const int span = std::abs(lower) - std::abs(upper);
    return static_cast<float>(static_cast<double>(plotHeight) / span);
}

float pixelsPerDbFor(float twipsPerDb, double twipsPerPixelY)
{
    return static_cast<float>(twipsPerDb / twipsPerPixelY);
}

std::vector<TwipsRect> levelLineRects(int plotWidth, int gridStep, int divisions, int onePixelX,
                                      int onePixelY)
{
    std::vector<TwipsRect> lines;
    for (int i = 1; i < divisions; ++i)
        lines.push_back({1, gridStep * i, std::max(plotWidth - 2, onePixelX), onePixelY});
    return lines;
}
