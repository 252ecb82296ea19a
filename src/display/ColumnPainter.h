#pragma once

#include "platform/Twips.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <optional>

class QImage;

// What a column is drawn against: the plot's size in twips, the column
// width and level scale, the level limits as magnitudes (U at the top edge,
// D at the bottom) and the screen's twips per pixel.
struct ColumnScale {
    int stepWidth = 1;
    int plotHeight = 0;
    int barGap = 0;
    float twipsPerDb = 0.0F;
    float pixelsPerDb = 0.0F;
    int upperMagnitude = 40;
    int lowerMagnitude = 120;
    double tppx = 15.0;
    double tppy = 15.0;
};

// The colours of a column; it is erased to the background, which may be
// transparent over a background of the plot's own.
struct ColumnColors {
    QColor background;
    QColor last;
    QColor peak;
    QColor average;
};

// One step's column. Levels are magnitudes (85 for -85 dBm); a missing peak
// or average draws no tick or trace for it.
struct ColumnReading {
    int column = 0;
    int level = 0;
    std::optional<int> peak;
    std::optional<int> average;
    // A live reading also draws the sweep line that marks the next step.
    bool sweep = false;
};

// Draws one reading into the plot's kept image, in the image's own pixels,
// as bars or as connected traces, and nothing else. It keeps what the traces need from one column to
// the next: where each trace ended and the colour last drawn with, which the
// bar view's sweep line takes. Filled rectangles cover [left, right) x
// [top, bottom) and draw nothing when empty or inverted; a line covers its
// start point up to, not including, its end point.
class ColumnPainter {
public:
    // Each returns the pixels it touched, for the plot to repaint.
    QRect paintBar(QImage &image, const ColumnScale &scale, const ColumnColors &colors,
                   const ColumnReading &reading);
    QRect paintLine(QImage &image, const ColumnScale &scale, const ColumnColors &colors,
                    const ColumnReading &reading);

private:
    QRect fill(QImage &image, int left, int top, int right, int bottom, const QColor &color) const;
    QRect line(QImage &image, QPointF from, QPointF to, const ColumnScale &scale, const QColor &color) const;
    QRect trace(QImage &image, QPoint &end, int column, double y, const ColumnScale &scale,
                const QColor &color);

    QColor m_foreground = Qt::black;
    QPoint m_lastPoint;
    QPoint m_peakPoint;
    QPoint m_averagePoint;
};
