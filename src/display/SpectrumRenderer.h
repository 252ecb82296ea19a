#pragma once

#include "ColumnPainter.h"

#include <QObject>
#include <cstdint>
#include <optional>

class Options;
class PlotCanvas;
class QPushButton;
class ScanStatus;
class SpectrumStore;
class TwipsLayout;
struct PassLevels;
struct PlotColors;
struct PlotGeometry;

// The renderer's own controls: the two reset buttons.
struct ResetButtons {
    QPushButton *peaks = nullptr;
    QPushButton *averages = nullptr;
};

// The one way a reading reaches the plot, live, replayed or standing for a
// step the scan skipped: it keeps the spectrum store and the levels of the
// running pass, and draws that one step's column.
class SpectrumRenderer : public QObject {
    Q_OBJECT
public:
    SpectrumRenderer(const TwipsLayout &twips, const Options &options, const ScanStatus &scan,
                     SpectrumStore &store, PassLevels &pass, const PlotGeometry &geometry,
                     const PlotColors &colors, PlotCanvas &plot, const ResetButtons &buttons,
                     QObject *parent = nullptr);

    // A live reading in dBm as the radio gave it; a replayed or skipped one
    // as magnitudes, draw-only. A peak or average of 0 is taken from the
    // store.
    void plotReading(int channelIndex, int level, int16_t peakIn, int32_t averageIn, bool replay);
    // A live reading in two halves: stored and recorded at once, its column
    // painted once the reading cycle has sent its next request.
    void recordLiveReading(int channelIndex, int level, int16_t peakIn = 0, int32_t averageIn = 0);
    void drawPendingColumn();
    // The outstanding request got no usable reading.
    void plotNoReading(int channelIndex);
    // A step the scan passed over: its marker, and inside the limits a
    // column that shows it was not measured.
    void plotSkippedStep(int channelIndex, uint8_t code, bool insideLimits);

    void resetPeaks();
    void resetAverages();
    // A scan starts afresh.
    void resetForScan();
    // Between two passes: the resets asked for during the pass take effect.
    void passCompleted();

    void clearDisplay();

signals:
    // A live column of a step 10, 20 ... 190 was drawn: the elapsed time
    // may be shown anew.
    void elapsedDue();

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
    SpectrumStore &m_store;
    PassLevels &m_pass;
    const PlotGeometry &m_geometry;
    const PlotColors &m_colors;
    PlotCanvas &m_plot;
    ResetButtons m_buttons;
    ColumnPainter m_painter;
    // Passes since the averages were reset; 0 until the first scan.
    int32_t m_averagePassCount = 0;
    std::optional<ColumnReading> m_pendingColumn;
    bool m_pendingElapsed = false;
    bool m_peakResetPending = false;
    bool m_averageResetPending = false;
};
