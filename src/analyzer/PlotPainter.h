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

#include <vector>

// What the plot's layers are painted from.
struct PlotScene {
    PlotLayout layout;
    FrequencyView view;
    int topDbm = -40, bottomDbm = -120;
    AnalyzerColours colours;
    GroupFlags groupSelected{}, groupInsideLimits{};
    QFont font;

    double xOfMHz(double mhz) const;
    double xOfStep(int step) const;
    double yOfDbm(double dbm) const;
    QColor grid() const { return gridColour(colours.background); }
    QColor text() const { return textColour(colours.background); }
};

// A label of the waterfall's time axis at a line of the waterfall.
struct TimeLabel {
    int line = 0;
    QString text;
    bool operator==(const TimeLabel &) const = default;
};

// The layer beneath everything: background, channel groups, grid, axes and their labels.
void paintBackgroundLayer(QPainter &painter, const PlotScene &scene);
// The switched-on traces over it, clipped to the spectrum: the lines among steps first...last
// (with the one on either side, for what reaches into a part of the plot painted alone).
void paintTraces(QPainter &painter, const PlotScene &scene, const AnalyzerTraces &traces,
                 const TraceSwitches &switches, std::pair<int, int> steps = {0, Band::StepCount - 1});
// The waterfall's image, its time labels, the mark of the shown pass's row and the colour bar.
void paintWaterfall(QPainter &painter, const PlotScene &scene, const QImage &image,
                    const std::vector<TimeLabel> &labels, std::pair<int, int> shownLines);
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
// A trace's line for its legend: a bar across `size`, or three dashes.
QPixmap legendSwatch(const QColor &colour, QSize size, Qt::PenStyle style);
// The frame along the plot's edges that shows it has the keyboard's focus.
int focusFrameWidth(const QFont &font);
void paintFocusFrame(QPainter &painter, const QRect &rect, const QColor &colour, int width);
// The range being picked along the axis, from x0 to x1 in widget pixels.
void paintPickedRange(QPainter &painter, const PlotScene &scene, int x0, int x1);
