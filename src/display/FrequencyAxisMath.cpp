#include "FrequencyAxisMath.h"

#include "platform/Formats.h"
#include "platform/Twips.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int HighestOfGroups = 9276;
constexpr int HighestOfHi1 = 9308;
constexpr int LastGrpIndex = 7;
}  // namespace

LowerLimitChoice LowerLimitAt(int position)
{
    constexpr LowerLimitChoice choices[] = {{8958, 32}, {8990, 16}, {9022, 0}};
    return choices[std::clamp(position, 1, 3) - 1];
}

int16_t UpperLimitAt(int position)
{
    constexpr int16_t limits[] = {9276, 9308, 9340};
    return limits[std::clamp(position, 1, 3) - 1];
}

int ColumnCount(int lowTenths, int highTenths)
{
    const double spanMHz = (highTenths - lowTenths) / 10.0;
    return static_cast<int>(std::floor(spanMHz / 0.2)) + 2;
}

int StepWidthFor(int plotWidth, int columns)
{
    return std::max(1, roundHalfEven(static_cast<double>(plotWidth) / columns - 1));
}

int LastGroupIndex(int highTenths)
{
    if (highTenths <= HighestOfGroups)
        return LastGrpIndex;
    if (highTenths <= HighestOfHi1)
        return LastGrpIndex + 1;
    return LastGrpIndex + 2;
}

QString GroupCaption(int index)
{
    if (index > LastGrpIndex)
        return QStringLiteral("Hi %1").arg(index - LastGrpIndex);
    return QStringLiteral("Grp %1").arg(index + 1);
}

QString GroupToolTip(int index)
{
    const double first = 902.2 + 3.2 * index;
    return FormatMHz(first) + QStringLiteral(" mHz - ") + FormatMHz(first + 3.2 - 0.2)
           + QStringLiteral(" mHz");
}
