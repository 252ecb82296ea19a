#pragma once

#include "platform/Twips.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <vector>

// A line of the plot's grid: a rectangle in twips of the plot, one pixel
// thick, in its colour.
struct GridLine {
    TwipsRect rect;
    QColor color;
    bool operator==(const GridLine &) const = default;
};

// The plot, in layers. Readings are painted column by column into a kept
// image in device pixels; the grid (level lines, group boundary lines) is a
// layer of its own over it, redrawn only when the scale or the axis changes,
// so a column never has to repaint a grid line and a new scale never touches
// the readings. Painting only composes the layers, and draws the plot's
// border over them. Both layers are kept in the pixels the geometry is
// worked out in.
class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    enum class GridLayer { GroupBoundaries, LevelLines };

    PlotCanvas(const TwipsLayout &twips, QWidget *parent);

    QColor backgroundColor() const { return m_background; }
    // Erases the readings to the new colour.
    void setBackgroundColor(const QColor &color);
    // Erases the readings to the background picture, or to the background
    // colour when there is none.
    void clear();
    // What the readings show now becomes the background picture; a new
    // background colour drops it.
    void keepAsBackground();

    // What columns are painted into; tell the plot which pixels changed.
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
    const QImage &gridImage() const;

    const TwipsLayout &m_twips;
    QColor m_background = Qt::white;
    QImage m_readings;
    QImage m_backgroundPicture;
    std::vector<GridLine> m_boundaryLines;
    std::vector<GridLine> m_levelLines;
    mutable QImage m_grid;
    mutable bool m_gridDirty = true;
};
