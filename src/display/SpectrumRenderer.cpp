#include "SpectrumRenderer.h"

#include "PlotCanvas.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "platform/Twips.h"

#include <QPushButton>
#include <cmath>
#include <cstdlib>

namespace {

// What the reading cycle hands over for a step it did not measure: the
// bar's top at or below the plot's bottom, the ticks below it, and no
// average tick while the newest pass is drawn.
constexpr int NotMeasuredLevel = 120;
constexpr int NotMeasuredTick = 121;
constexpr int HighestUsableMagnitude = 199;
constexpr int ElapsedEverySteps = 10;

}  // namespace

SpectrumRenderer::SpectrumRenderer(const TwipsLayout &twips, const Options &options, const ScanStatus &scan,
                                   SpectrumStore &store, PassLevels &pass, const PlotGeometry &geometry,
                                   const PlotColors &colors, PlotCanvas &plot, const ResetButtons &buttons,
                                   QObject *parent)
    : QObject(parent), m_twips(twips), m_options(options), m_scan(scan), m_store(store), m_pass(pass),
      m_geometry(geometry), m_colors(colors), m_plot(plot), m_buttons(buttons)
{
    connect(m_buttons.peaks, &QPushButton::clicked, this, [this] {
        m_buttons.peaks->setEnabled(false);
        m_peakResetPending = true;
    });
    connect(m_buttons.averages, &QPushButton::clicked, this, [this] {
        m_averageResetPending = true;
        m_buttons.averages->setEnabled(false);
    });
    connect(&m_options, &Options::showPeaksChanged, m_buttons.peaks, &QWidget::setEnabled);
    connect(&m_options, &Options::showAveragesChanged, m_buttons.averages, &QWidget::setEnabled);
}

bool SpectrumRenderer::drawsLive() const
{
    return m_scan.showingNewestPass() && !m_options.paused();
}

void SpectrumRenderer::plotReading(int channelIndex, int level, int16_t peakIn, int32_t averageIn,
                                   bool replay)
{
    if (replay) {
        if (level != 0)
            drawColumn(channelIndex, level, peakIn, averageIn, true);
        return;
    }
    recordLiveReading(channelIndex, level, peakIn, averageIn);
    drawPendingColumn();
}

void SpectrumRenderer::recordLiveReading(int channelIndex, int level, int16_t peakIn, int32_t averageIn)
{
    drawPendingColumn();
    SpectrumEntry *entry = m_store.entry(channelIndex);
    if (!entry)
        return;
    int magnitude = std::abs(level);
    if (m_options.attenuation() > 0)
        magnitude -= m_options.attenuation();
    // A level that is no level (0, beyond 199, or below nothing once the
    // attenuation is taken off) is stored nowhere and drawn nowhere.
    if (magnitude < 1 || magnitude > HighestUsableMagnitude) {
        plotNoReading(channelIndex);
        return;
    }

    entry->Last = static_cast<int16_t>(magnitude);
    entry->Sum += magnitude;
    entry->Count += 1;
    if (entry->Peak == 0 || entry->Peak > magnitude)
        entry->Peak = static_cast<int16_t>(magnitude);
    m_pass.set(channelIndex, static_cast<uint8_t>(entry->Last), static_cast<uint8_t>(std::abs(entry->Peak)),
               static_cast<uint8_t>(entry->Sum / entry->Count));

    if (!drawsLive())
        return;
    // What the column shows is taken now; it is painted once the next
    // request is out, so the radio is never kept waiting for the plot.
    m_pendingColumn = columnReading(channelIndex, magnitude, peakIn, averageIn, false);
    m_pendingElapsed = m_scan.active() && channelIndex > 0 && channelIndex % ElapsedEverySteps == 0;
}

void SpectrumRenderer::drawPendingColumn()
{
    if (m_pendingColumn)
        paintColumn(*m_pendingColumn);
    m_pendingColumn.reset();
    if (m_pendingElapsed)
        emit elapsedDue();
    m_pendingElapsed = false;
}

void SpectrumRenderer::plotNoReading(int channelIndex)
{
    m_pass.mark(channelIndex, PassLevels::NoReading);
}

void SpectrumRenderer::plotSkippedStep(int channelIndex, uint8_t code, bool insideLimits)
{
    m_pass.mark(channelIndex, code);
    // The trace and the sweep line run on from the column before.
    drawPendingColumn();
    if (insideLimits && drawsLive())
        drawColumn(channelIndex, NotMeasuredLevel, NotMeasuredTick, NotMeasuredTick, true);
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
    const SpectrumEntry *entry = m_store.entry(channelIndex);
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
            else if (m_averagePassCount == 0)
                reading.average = entry ? std::optional<int>(entry->Sum) : std::nullopt;
            else
                reading.average = storedAverage();
        }
    } else if (averageIn == 0) {
        reading.average = m_averagePassCount == 0 ? (entry ? std::optional<int>(entry->Last) : std::nullopt)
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

void SpectrumRenderer::resetPeaks()
{
    const auto floor = static_cast<int16_t>(std::abs(m_options.lowerLevelLimit()));
    for (int step = 0; step < SpectrumStore::StepCount; ++step)
        m_store.entry(step)->Peak = floor;
    m_peakResetPending = false;
    m_buttons.peaks->setEnabled(true);
}

void SpectrumRenderer::resetAverages()
{
    for (int step = 0; step < SpectrumStore::StepCount; ++step) {
        m_store.entry(step)->Sum = 0;
        m_store.entry(step)->Count = 0;
    }
    m_averagePassCount = 1;
    m_averageResetPending = false;
    m_buttons.averages->setEnabled(true);
}

void SpectrumRenderer::resetForScan()
{
    resetPeaks();
    resetAverages();
}

void SpectrumRenderer::passCompleted()
{
    if (m_peakResetPending)
        resetPeaks();
    if (m_averageResetPending)
        resetAverages();
    ++m_averagePassCount;
}

void SpectrumRenderer::clearDisplay()
{
    m_plot.clear();
}
