/*
 * Turns a frequency span into numbers of columns and group boxes, words the boxes' captions, and
 * finds the twip positions of the boundary lines and the box row, without touching a widget.
 */
#include "FrequencyAxisMath.h"

#include "model/Bands.h"
#include "platform/Formats.h"
#include "platform/Twips.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int LastGrpIndex = 7;
}  // namespace

int columnCount(int lowTenths, int highTenths)
{
    const double spanMHz = (highTenths - lowTenths) / 10.0;
    // A span of 25.6 MHz holds 128 steps of 0.2 MHz and gives 130 columns.
    return static_cast<int>(std::floor(spanMHz / 0.2)) + 2;
}

int stepWidthFor(int plotWidth, int columns)
{
    // Taking off 1 before rounding keeps the columns within the width given, unless the minimum of
    // 1 applies: 12000 / 130 - 1 is 91.3, so 91.
    return std::max(1, roundHalfEven(static_cast<double>(plotWidth) / columns - 1));
}

int lastGroupIndex(int highTenths)
{
    if (highTenths <= Band::HighestGroupTenths)
        return LastGrpIndex;
    if (highTenths <= Band::HighestHi1Tenths)
        return LastGrpIndex + 1;
    return LastGrpIndex + 2;
}

QString groupCaption(int index)
{
    if (index > LastGrpIndex)
        return QStringLiteral("Hi %1").arg(index - LastGrpIndex);
    return QStringLiteral("Grp %1").arg(index + 1);
}

QString groupToolTip(int index)
{
    const double first = 902.2 + 3.2 * index;
    return formatMHz(first) + QStringLiteral(" mHz - ") + formatMHz(first + 3.2 - 0.2)
           + QStringLiteral(" mHz");
}

std::vector<TwipsRect> boundaryLineRects(int lowBandSteps, int groupWidth, int lastGroup, int plotHeight,
                                         int onePixelX)
{
    std::vector<TwipsRect> lines;
    const auto at = [&](int x) { lines.push_back({x, 0, onePixelX, plotHeight}); };
    const int lowBands = lowBandSteps / Band::StepsPerGroup;
    for (int band = 1; band <= lowBands; ++band)
        at(band * groupWidth - onePixelX);
    const int offset = lowBands * groupWidth;
    for (int group = 0; group < lastGroup; ++group)
        at(offset + (group + 1) * groupWidth - onePixelX);
    return lines;
}

std::vector<int> rowLefts(const std::vector<int> &wantedLefts, const std::vector<int> &widths, int gap,
                          int rightLimit)
{
    std::vector<int> lefts = wantedLefts;
    // Two passes: push right, then pull left from the end. Wanted lefts 50, 150, 250 with widths
    // of 120 and a gap of 10 become 50, 180, 310; a limit of 420 then makes them 40, 170, 300. The
    // limit wins, so a row too wide for it gets negative lefts.
    for (size_t i = 1; i < lefts.size(); ++i)
        lefts[i] = std::max(lefts[i], lefts[i - 1] + widths[i - 1] + gap);
    int limit = rightLimit;
    for (size_t i = lefts.size(); i-- > 0;) {
        lefts[i] = std::min(lefts[i], limit - widths[i]);
        limit = lefts[i] - gap;
    }
    return lefts;
}
