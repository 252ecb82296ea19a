#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TwipsLayout;

// The plot: a picture box whose drawing is kept in an image in device
// pixels, so readings painted column by column survive repaints. Child
// controls (grid lines, readout, legend) lie over it.
class PlotSurface : public QWidget {
    Q_OBJECT
public:
    PlotSurface(const TwipsLayout &twips, QWidget *parent);

    QColor backgroundColor() const { return m_background; }
    // Erases the kept image to the new colour.
    void setBackgroundColor(const QColor &color);
    // Erases the kept image to the background colour.
    void clear();

    const QImage &image() const { return m_image; }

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
    QSize devicePixelSize() const;
    void fitImageToSize();

    const TwipsLayout &m_twips;
    QColor m_background = Qt::white;
    QImage m_image;
};
