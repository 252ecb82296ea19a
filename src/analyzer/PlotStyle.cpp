/*
 * Derives the plot's grid and text colours from its background by measured contrast. Relative
 * luminance feeds the contrast ratio, which both picks black or white for text and decides how far
 * the grid is blended away from the background. The functions keep no state, so the same
 * background gives the same colours.
 */
#include "analyzer/PlotStyle.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor blend(const QColor &from, const QColor &to, double t)
{
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

}  // namespace

AnalyzerColours analyzerColours(const PlotColors &colors)
{
    // Filled by position: background, last, peak, average, min. The reference colour is left at
    // its default.
    return {colors.BackgroundColor, colors.LastColor, colors.PeakColor, colors.AverageColor,
            colors.LastColor};
}

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColour(const QColor &background)
{
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

QColor gridColour(const QColor &background)
{
    // Towards the side with more room: a grey background is pushed the way its text is not,
    // so the grid never looks like the black or white of the labels.
    const QColor base = background.toRgb();
    // Black text is chosen well below luminance 0.4, and there the grid goes towards white
    // instead. At 0.4 white still offers 1.05 / 0.45 = 2.33, so GridContrast stays within reach.
    const QColor towards = textColour(base) == QColor(Qt::black) && relativeLuminance(base) < 0.4
                               ? QColor(Qt::white)
                               : textColour(base);
    // On white, the greys 230 and 217 give about 1.25 and 1.41; 204, at four twentieths, gives
    // 1.61 and is returned.
    for (int twentieths = 2; twentieths < 20; ++twentieths) {
        const QColor grid = blend(base, towards, twentieths / 20.0);
        if (contrastRatio(grid, base) >= GridContrast)
            return grid;
    }
    return towards;
}
