#include "SpectrumRenderer.h"

#include "PlotCanvas.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "platform/Twips.h"

#include <cmath>
#include <cstdlib>

namespace {

// What the reading cycle hands over for a step it did not measure: the
// bar's top at or below the plot's bottom, the ticks below it, and no
// average tick while the newest pass is drawn.
constexpr int NotMeasuredLevel = 120;
constexpr int NotMeasuredTick = 121;

}  // namespace

SpectrumRenderer::SpectrumRenderer(const TwipsLayout &twips, const Options &options, const ScanStatus &scan,
                                   const PassAccumulator &readings, const PlotGeometry &geometry,
                                   const PlotColors &colors, PlotCanvas &plot, QObject *parent)
    : QObject(parent), m_twips(twips), m_options(options), m_scan(scan), m_readings(readings),
      m_geometry(geometry), m_colors(colors), m_plot(plot)
{}

bool SpectrumRenderer::drawsLive() const
{
    return m_scan.showingNewestPass() && !m_options.paused();
}

void SpectrumRenderer::liveReadingTaken(int channelIndex, int magnitude)
{
    drawPendingColumn();
    if (drawsLive())
        m_pendingColumn = columnReading(channelIndex, magnitude, 0, 0, false);
}

void SpectrumRenderer::drawPendingColumn()
{
    if (m_pendingColumn)
        paintColumn(*m_pendingColumn);
    m_pendingColumn.reset();
}

void SpectrumRenderer::plotSkippedStep(int channelIndex, bool insideLimits)
{
    // The trace and the sweep line run on from the column before.
    drawPendingColumn();
    if (insideLimits && drawsLive())
        drawColumn(channelIndex, NotMeasuredLevel, NotMeasuredTick, NotMeasuredTick, true);
}

void SpectrumRenderer::plotRecordedStep(int channelIndex, int level, int16_t peakIn, int32_t averageIn)
{
    if (level != 0)
        drawColumn(channelIndex, level, peakIn, averageIn, true);
}

// Columns are painted in the plot image's own pixels, which on a scaled
// screen are smaller than the window's.
ColumnScale SpectrumRenderer::columnScale() const
{
    const double ratio = m_plot.readings().devicePixelRatio();
    ColumnScale scale;
    scale.stepWidth = m_geometry.StepWidth;
    scale.plotHeight = TwipsLayout::rect(&m_plot).height;
    scale.barGap = m_geometry.BarGap;
    scale.twipsPerDb = m_geometry.TwipsPerDb;
    scale.pixelsPerDb = static_cast<float>(m_geometry.PixelsPerDb * ratio);
    scale.upperMagnitude = std::abs(m_options.upperLevelLimit());
    scale.lowerMagnitude = std::abs(m_options.lowerLevelLimit());
    scale.tppx = m_twips.tppx() / ratio;
    scale.tppy = m_twips.tppy() / ratio;
    return scale;
}

// What a column shows, taken from the store as it is now; nothing for a
// step left of the plot.
std::optional<ColumnReading> SpectrumRenderer::columnReading(int channelIndex, int level, int16_t peakIn,
                                                             int32_t averageIn, bool replay) const
{
    const int column = channelIndex - Band::GroupsStartIndex + m_geometry.LowBandSteps;
    if (column < 0)
        return std::nullopt;
    const SpectrumEntry *entry = m_readings.store().entry(channelIndex);
    const int32_t averagePassCount = m_readings.averagePassCount();
    const auto storedAverage = [&]() -> std::optional<int> {
        if (!entry || entry->Count <= 0)
            return std::nullopt;
        return static_cast<int>(std::nearbyint(static_cast<double>(entry->Sum) / entry->Count));
    };

    ColumnReading reading;
    reading.column = column;
    reading.level = level;
    reading.sweep = !replay;
    if (m_options.showPeaks())
        reading.peak = peakIn != 0 ? std::optional<int>(peakIn)
                                   : (entry ? std::optional<int>(entry->Peak) : std::nullopt);
    if (!m_options.showAverages())
        return reading;
    reading.average = averageIn;
    if (!m_options.lineView()) {
        if (m_scan.showingNewestPass() && m_scan.active()) {
            if (averageIn == NotMeasuredTick)
                reading.average.reset();
            else if (averagePassCount == 0)
                reading.average = entry ? std::optional<int>(entry->Sum) : std::nullopt;
            else
                reading.average = storedAverage();
        }
    } else if (averageIn == 0) {
        reading.average = averagePassCount == 0 ? (entry ? std::optional<int>(entry->Last) : std::nullopt)
                                                : storedAverage();
    }
    return reading;
}

// The whole column at once: nothing else may run between a bar and its
// ticks. A column is erased to nothing: the plot's background and its grid
// lie beneath the readings.
void SpectrumRenderer::paintColumn(const ColumnReading &reading)
{
    const ColumnColors colors{Qt::transparent, m_colors.LastColor, m_colors.PeakColor, m_colors.AverageColor};
    const QRect touched = m_options.lineView()
                              ? m_painter.paintLine(m_plot.readings(), columnScale(), colors, reading)
                              : m_painter.paintBar(m_plot.readings(), columnScale(), colors, reading);
    m_plot.readingsChanged(touched);
}

void SpectrumRenderer::drawColumn(int channelIndex, int level, int16_t peakIn, int32_t averageIn, bool replay)
{
    if (const std::optional<ColumnReading> reading =
            columnReading(channelIndex, level, peakIn, averageIn, replay))
        paintColumn(*reading);
}

void SpectrumRenderer::clearDisplay()
{
    m_plot.clear();
}
