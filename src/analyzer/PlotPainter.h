#pragma once

#include "analyzer/ChannelAdvice.h"
#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/PlotLayout.h"
#include "analyzer/PlotStyle.h"
#include "analyzer/Traces.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <vector>

// What the plot's layers are painted from.
struct PlotScene {
    PlotLayout layout;
    FrequencyView view;
    int topDbm = -40, bottomDbm = -120;  // as shown: the level offset included
    double levelOffsetDb = 0;
    int waterfallTopDbm = -40, waterfallBottomDbm = -120;  // the colour bar's ends, as shown
    AnalyzerColours colours;
    GroupFlags groupSelected{}, groupInsideLimits{};
    // The limit mask's level per step in recorded dBm (nullopt: not watched; drawn shifted by the
    // level offset), and the groups in alarm at the pass shown.
    std::array<std::optional<double>, Band::StepCount> maskDbm{};
    GroupFlags groupInAlarm{};
    QStringList notes;  // at the top left of the spectrum: the level offset, the traces' modes
    // The difference view: the level axis is in dB of the last trace above the reference, with
    // a line at 0 and one at the rise the changes are listed from.
    bool difference = false;
    double changeThresholdDb = 6;
    QFont font;

    double xOfMHz(double mhz) const;
    double xOfStep(int step) const;
    double yOfDbm(double dbm) const;
    // Where a marker on a measured level stands: at its dBm plus the level offset, or in the
    // difference view on the difference at its step.
    double yOfMarker(const Marker &marker, const AnalyzerTraces &traces) const;
    QColor grid() const { return gridColour(colours.background); }
    QColor text() const { return textColour(colours.background); }
};

// A label of the waterfall's time axis at a line of the waterfall.
struct TimeLabel {
    int line = 0;
    QString text;
    bool operator==(const TimeLabel &) const = default;
};

// A note's mark across the waterfall at a line of it, with its label (N1 ...).
struct WaterfallNote {
    int line = 0;
    QString label;
};

// The layer beneath everything: background, channel groups, grid, axes and their labels.
void paintBackgroundLayer(QPainter &painter, const PlotScene &scene);
// The switched-on traces over it, clipped to the spectrum: the lines among steps first...last
// (with the one on either side, for what reaches into a part of the plot painted alone).
void paintTraces(QPainter &painter, const PlotScene &scene, const AnalyzerTraces &traces,
                 const TraceSwitches &switches, std::pair<int, int> steps = {0, Band::StepCount - 1});
// The waterfall's image, its time labels, the marks of the notes, the mark of the shown pass's row,
// a bar beside the lines (first, last) where an alarm was on, and the colour bar.
void paintWaterfall(QPainter &painter, const PlotScene &scene, const QImage &image,
                    const std::vector<TimeLabel> &labels, std::pair<int, int> shownLines,
                    const std::vector<WaterfallNote> &notes = {},
                    const std::vector<std::pair<int, int>> &alarmLines = {});
// The markers and their readout on top.
void paintMarkers(QPainter &painter, const PlotScene &scene, const Markers &markers,
                  const AnalyzerTraces &traces);
// What the painters above touch, for a frame that paints only what changed: the traces'
// segments to and from steps first...last, before and after a change, within the spectrum; a
// marker at a step with its triangle and number; and the most the markers' readout takes.
QRegion traceChangeArea(const PlotScene &scene, const AnalyzerTraces &before, const AnalyzerTraces &after,
                        const TraceSwitches &switches, int first, int last);
QRect markerArea(const PlotScene &scene, int step);
// A marker's triangle pointing at (x, y): down from above, or up from below where above would
// reach out of the spectrum. Its number goes above it, or beside it where that would reach the
// spectrum's top.
QPolygonF markerTriangle(const PlotScene &scene, double x, double y);
QRectF markerLabelRect(const PlotScene &scene, const QRectF &triangle, const QString &number);
QRect markerReadoutArea(const PlotScene &scene, const Markers &markers);
// A trace in a picture's legend: its line and what it shows.
struct LegendEntry {
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    QString text;  // "Peak: max hold decaying 2 dB/s"
};

// The plot's picture under a caption of its own: the title, then the legend entries and notes
// such as the level offset, wrapped to the picture's width, on the plot's background.
QImage captionedPicture(const QImage &plot, const QString &title, const std::vector<LegendEntry> &legend,
                        const QStringList &notes, const PlotScene &scene);

// A trace's line for its legend: a bar across `size`, or three dashes.
QPixmap legendSwatch(const QColor &colour, QSize size, Qt::PenStyle style);
// The frame along the plot's edges that shows it has the keyboard's focus.
int focusFrameWidth(const QFont &font);
void paintFocusFrame(QPainter &painter, const QRect &rect, const QColor &colour, int width);
// The range being picked along the axis, from x0 to x1 in widget pixels.
void paintPickedRange(QPainter &painter, const PlotScene &scene, int x0, int x1);
