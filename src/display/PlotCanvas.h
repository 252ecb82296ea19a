#pragma once

#include "platform/Twips.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

// A line of the plot's grid: a rectangle in twips of the plot, one pixel
// thick, in its colour.
struct GridLine {
    TwipsRect rect;
    QColor color;
    bool operator==(const GridLine &) const = default;
};

// The plot, in layers: the background colour with the grid (level lines,
// group boundary lines) beneath, the readings over it. Readings are painted
// column by column into a kept image that is transparent wherever no reading
// is, so no reading is ever hidden by the grid and a column never has to
// repaint a grid line; the grid layer is redrawn only when the scale, the
// axis or the colour changes, and a new scale never touches the readings.
// Painting only composes the layers, and draws the plot's border over them.
// Both layers are kept in device pixels, tagged with the screen's pixel
// ratio, so the plot stays sharp on a scaled screen.
class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    enum class GridLayer { GroupBoundaries, LevelLines };

    PlotCanvas(const TwipsLayout &twips, QWidget *parent);

    QColor backgroundColor() const { return m_background; }
    // Erases the readings; the new colour shows beneath them.
    void setBackgroundColor(const QColor &color);
    // Erases the readings to the background picture, or to nothing when
    // there is none.
    void clear();
    // What the readings show now becomes the background picture; a new
    // background colour drops it.
    void keepAsBackground();

    // What columns are painted into, in its own (device) pixels; tell the
    // plot which of them changed.
    QImage &readings();
    void readingsChanged(const QRect &pixels);

    // The level lines lie over the group boundary lines, so the black level
    // line runs unbroken.
    void setGridLines(GridLayer layer, std::vector<GridLine> lines);
    const std::vector<GridLine> &gridLines(GridLayer layer) const;

signals:
    // Pointer positions in twips of the plot.
    void mouseMoved(QPoint twips);
    void mouseReleased(Qt::MouseButton button, QPoint twips, QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint toTwips(QPointF pixels) const;
    QSize pixelSize() const;
    void fitImagesToSize();
    void showTouched();
    const QImage &gridLayer() const;

    // About one frame of a display.
    static constexpr int FrameMs = 16;
    // Image rows one draw takes on; see paintEvent.
    static constexpr int RowsPerDraw = 64;

    const TwipsLayout &m_twips;
    QTimer m_frameTimer;
    QRect m_touched;
    QColor m_background = Qt::white;
    QImage m_readings;
    QImage m_backgroundPicture;
    std::vector<GridLine> m_boundaryLines;
    std::vector<GridLine> m_levelLines;
    // The background colour with the grid lines on it.
    mutable QImage m_grid;
    mutable bool m_gridDirty = true;
};
