/*
 * Divides the plot area into rectangles for the spectrum, frequency axis, group strip, waterfall,
 * colour bar and labels, all sized from the font. margins works out the fixed parts, and what is
 * left is shared between spectrum and waterfall. minimumSize and plotLayout both build on margins,
 * so they agree as long as they get the same metrics and time label width.
 */
#include "analyzer/PlotLayout.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinDataWidth = 160, MinSpectrumHeight = 60, MinWaterfallHeight = 40;

struct Margins {
    int padding, tick, left, right, top, axis, strip, gap, bottom, labelTop;
};

Margins margins(const QFontMetrics &metrics, int timeLabelWidth)
{
    // A line height of 16 gives padding 4, tick 5, top 12, labelTop 10, axis 30, strip 20, gap 9
    // and bottom 12, hence a minimum height of 183 with the two smallest plots.
    Margins m{};
    const int line = metrics.height();
    m.padding = std::max(4, line / 4);
    m.tick = std::max(4, line / 3);
    // The topmost level label carries the unit; "MHz" stands left of the group strip.
    const int levelLabel = metrics.horizontalAdvance(QStringLiteral("-120 dBm"));
    m.left = std::max(levelLabel, timeLabelWidth) + m.tick + 2 * m.padding;
    const int barWidth = std::max(8, line * 2 / 3);
    const int halfFrequencyLabel = (metrics.horizontalAdvance(QStringLiteral("934.0")) + 1) / 2;
    const int barLabel = metrics.horizontalAdvance(QStringLiteral("-120"));
    // The right margin must hold the half of the last frequency label that sticks out past the
    // data, or the colour bar with its labels, whichever is wider.
    m.right = std::max(halfFrequencyLabel + m.padding, barWidth + 2 * m.padding + barLabel + m.padding);
    m.top = (line + 1) / 2 + m.padding;
    m.labelTop = std::max(m.tick + 2, (line + 1) / 2 + 2);
    m.axis = m.labelTop + line + m.padding;
    m.strip = line + m.padding;
    // The first time label reaches half a line above the waterfall, clear of the strip.
    m.gap = std::max(m.padding, (line + 1) / 2 + 1);
    m.bottom = (line + 1) / 2 + m.padding;
    return m;
}

}  // namespace

QSize PlotLayout::minimumSize(const QFontMetrics &metrics, int timeLabelWidth)
{
    const Margins m = margins(metrics, timeLabelWidth);
    return {m.left + MinDataWidth + m.right,
            m.top + MinSpectrumHeight + m.axis + m.strip + m.gap + MinWaterfallHeight + m.bottom};
}

PlotLayout plotLayout(QSize size, const QFontMetrics &metrics, int timeLabelWidth)
{
    const QSize minimum = PlotLayout::minimumSize(metrics, timeLabelWidth);
    // A smaller size is laid out as the minimum, so the rectangles can reach past the size passed
    // in. This also leaves at least 100 pixels to share, which keeps the clamp's lower bound of 60
    // from exceeding its upper one.
    size = size.expandedTo(minimum);
    const Margins m = margins(metrics, timeLabelWidth);
    PlotLayout layout;
    layout.padding = m.padding;
    layout.tickLength = m.tick;
    layout.frequencyLabelTop = m.labelTop;

    const int dataWidth = size.width() - m.left - m.right;
    const int shared = size.height() - m.top - m.axis - m.strip - m.gap - m.bottom;
    const int spectrumHeight =
        std::clamp(int(std::lround(shared * SpectrumShare)), MinSpectrumHeight, shared - MinWaterfallHeight);
    // Taking the remainder, not a second rounded share, makes the heights add up exactly.
    const int waterfallHeight = shared - spectrumHeight;

    layout.spectrum = QRect(m.left, m.top, dataWidth, spectrumHeight);
    layout.levelLabels = QRect(0, 0, m.left, m.top + spectrumHeight + (metrics.height() + 1) / 2);
    // QRect::bottom() and right() name the last pixel inside, hence the + 1 to start the next
    // rectangle.
    layout.frequencyAxis = QRect(m.left, layout.spectrum.bottom() + 1, dataWidth, m.axis);
    layout.groupStrip = QRect(m.left, layout.frequencyAxis.bottom() + 1, dataWidth, m.strip);
    layout.waterfall = QRect(m.left, layout.groupStrip.bottom() + 1 + m.gap, dataWidth, waterfallHeight);
    // Half a line more at either end leaves room for labels centred on the first and last rows.
    layout.timeLabels = QRect(0, layout.waterfall.top() - (metrics.height() + 1) / 2, m.left,
                              waterfallHeight + metrics.height() + 1);
    // This must match the bar width in margins, or the space reserved for the bar's labels no
    // longer fits.
    const int barWidth = std::max(8, metrics.height() * 2 / 3);
    layout.colourBar =
        QRect(layout.waterfall.right() + 1 + m.padding, layout.waterfall.top(), barWidth, waterfallHeight);
    layout.colourBarLabels =
        QRect(layout.colourBar.right() + 1 + m.padding, layout.timeLabels.top(),
              size.width() - layout.colourBar.right() - 1 - m.padding, layout.timeLabels.height());
    return layout;
}
