#pragma once

#include "ColumnPainter.h"

#include <QObject>
#include <cstdint>
#include <optional>

class Options;
class PassAccumulator;
class PlotCanvas;
class ScanStatus;
class TwipsLayout;
struct PlotColors;
struct PlotGeometry;

// Paints readings into the plot, one step's column at a time: a live
// reading as the accumulator keeps it, a recorded one draw-only, or a step
// the scan passed over. It keeps nothing of the readings itself.
class SpectrumRenderer : public QObject {
    Q_OBJECT
public:
    SpectrumRenderer(const TwipsLayout &twips, const Options &options, const ScanStatus &scan,
                     const PassAccumulator &readings, const PlotGeometry &geometry, const PlotColors &colors,
                     PlotCanvas &plot, QObject *parent = nullptr);

    // A live reading was kept: its column shows it once the reading cycle
    // has sent the next request, so the radio never waits for the plot.
    void liveReadingTaken(int channelIndex, int magnitude);
    void drawPendingColumn();
    // A step the scan passed over: inside the limits, a column that shows it
    // was not measured.
    void plotSkippedStep(int channelIndex, bool insideLimits);
    // A recorded step, draw-only: level, peak and average as magnitudes; a
    // peak or average of 0 is taken from the store.
    void plotRecordedStep(int channelIndex, int level, int16_t peakIn, int32_t averageIn);

    void clearDisplay();

private:
    bool drawsLive() const;
    std::optional<ColumnReading> columnReading(int channelIndex, int level, int16_t peakIn, int32_t averageIn,
                                               bool replay) const;
    void paintColumn(const ColumnReading &reading);
    void drawColumn(int channelIndex, int level, int16_t peakIn, int32_t averageIn, bool replay);
    ColumnScale columnScale() const;

    const TwipsLayout &m_twips;
    const Options &m_options;
    const ScanStatus &m_scan;
    const PassAccumulator &m_readings;
    const PlotGeometry &m_geometry;
    const PlotColors &m_colors;
    PlotCanvas &m_plot;
    ColumnPainter m_painter;
    std::optional<ColumnReading> m_pendingColumn;
};
