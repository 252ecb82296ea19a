#include "LevelScaleMath.h"

#include "platform/Twips.h"

#include <cstdlib>

namespace {
constexpr int DbPerDivision = 5;
constexpr int LabelGap = 90;
}  // namespace

int LevelDivisions(int upper, int lower)
{
    return roundHalfEven((upper - lower) / static_cast<double>(DbPerDivision));
}

int LevelGridStep(int plotHeight, int divisions)
{
    return roundHalfEven(static_cast<double>(plotHeight) / divisions);
}

QString LevelLabelText(int upper, int line)
{
    return QString::number(upper - DbPerDivision * line);
}

int LevelLabelLeft(int plotLeft, int labelWidth)
{
    return plotLeft - labelWidth - LabelGap;
}

int LevelLabelTop(int plotTop, int gridStep, int line, int labelHeight)
{
    return roundHalfEven(plotTop + static_cast<double>(gridStep) * line - labelHeight / 2.0);
}

float TwipsPerDbFor(int plotHeight, int upper, int lower)
{
    const int span = std::abs(lower) - std::abs(upper);
    return static_cast<float>(static_cast<double>(plotHeight) / span);
}

float PixelsPerDbFor(float twipsPerDb, double twipsPerPixelY)
{
    return static_cast<float>(twipsPerDb / twipsPerPixelY);
}
