#include "PlotCanvas.h"

#include "ImagePixels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

PlotCanvas::PlotCanvas(const TwipsLayout &twips, QWidget *parent) : QWidget(parent), m_twips(twips)
{
    setObjectName(QStringLiteral("frDisplay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(FrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &PlotCanvas::showTouched);
}

void PlotCanvas::setBackgroundColor(const QColor &color)
{
    m_background = color;
    m_backgroundPicture = QImage();
    m_gridDirty = true;
    clear();
}

void PlotCanvas::clear()
{
    fitImagesToSize();
    if (m_backgroundPicture.size() == m_readings.size())
        m_readings = m_backgroundPicture.copy();
    else
        m_readings.fill(Qt::transparent);
    update();
}

void PlotCanvas::keepAsBackground()
{
    fitImagesToSize();
    m_backgroundPicture = m_readings.copy();
}

QImage &PlotCanvas::readings()
{
    fitImagesToSize();
    return m_readings;
}

// The border hides the outermost pixels, and the status strip overlaps
// the bottom one: repainting them would repaint the strip with every reading.
void PlotCanvas::readingsChanged(const QRect &pixels)
{
    const qreal ratio = m_readings.devicePixelRatio();
    const QRect logical =
        QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio)
            .toAlignedRect();
    const QRect inside = logical.intersected(rect().adjusted(1, 1, -1, -1));
    if (inside.isEmpty())
        return;
    // Readings come faster than a screen shows them: what they touched is
    // shown once a frame, together.
    m_touched |= inside;
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

// A box over the plot that paints all of itself hides what changed under
// it; left in, it would be drawn again with every frame.
void PlotCanvas::showTouched()
{
    QRegion shown(std::exchange(m_touched, QRect()));
    for (const QWidget *box : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (box->isVisible() && box->autoFillBackground())
            shown -= box->geometry();
    }
    if (!shown.isEmpty())
        update(shown);
}

void PlotCanvas::setGridLines(GridLayer layer, std::vector<GridLine> lines)
{
    std::vector<GridLine> &kept = layer == GridLayer::LevelLines ? m_levelLines : m_boundaryLines;
    if (kept == lines)
        return;
    kept = std::move(lines);
    m_gridDirty = true;
    update();
}

const std::vector<GridLine> &PlotCanvas::gridLines(GridLayer layer) const
{
    return layer == GridLayer::LevelLines ? m_levelLines : m_boundaryLines;
}

QSize PlotCanvas::pixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qCeil(width() * ratio), qCeil(height() * ratio)).expandedTo(QSize(1, 1));
}

void PlotCanvas::resizeEvent(QResizeEvent *)
{
    fitImagesToSize();
}

// A hidden widget gets its resize event only when shown, and a window may
// move to a screen of another pixel ratio, so every use of the images brings
// them to the current size first. Readings survive a resize where the two
// sizes overlap.
void PlotCanvas::fitImagesToSize()
{
    const QSize wanted = pixelSize();
    const qreal ratio = devicePixelRatioF();
    if (m_readings.size() == wanted && m_readings.devicePixelRatio() == ratio)
        return;
    QImage resized(wanted, QImage::Format_ARGB32_Premultiplied);
    resized.setDevicePixelRatio(ratio);
    resized.fill(Qt::transparent);
    if (!m_readings.isNull())
        QPainter(&resized).drawImage(QPoint(0, 0), m_readings);
    m_readings = resized;
    m_gridDirty = true;
}

const QImage &PlotCanvas::gridLayer() const
{
    if (!m_gridDirty && m_grid.size() == m_readings.size())
        return m_grid;
    const qreal ratio = m_readings.devicePixelRatio();
    m_grid = QImage(m_readings.size(), QImage::Format_RGB32);
    m_grid.setDevicePixelRatio(ratio);
    m_grid.fill(m_background);
    QPainter painter(&m_grid);
    paintInImagePixels(painter, m_grid);
    const TwipsLayout imagePixels(m_twips.tppx() / ratio, m_twips.tppy() / ratio);
    for (const std::vector<GridLine> *layer : {&m_boundaryLines, &m_levelLines})
        for (const GridLine &line : *layer)
            painter.fillRect(imagePixels.pixelRect(line.rect), line.color);
    m_gridDirty = false;
    return m_grid;
}

void PlotCanvas::paintEvent(QPaintEvent *event)
{
    fitImagesToSize();
    QPainter painter(this);
    const QImage &grid = gridLayer();
    const qreal ratio = m_readings.devicePixelRatio();
    // The raster engine hands a draw that makes more than 95 spans (a row
    // of each rectangle it is clipped to) to a pool of threads and waits for
    // them; for the tall, narrow columns of a live scan, waking them every
    // frame costs more than the drawing. So every rectangle of what is to be
    // painted is drawn in bands of fewer rows, whole pixels of the images.
    for (const QRect &logical : event->region()) {
        const QRect pixels =
            QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect()
            & m_readings.rect();
        for (int top = pixels.top(); top <= pixels.bottom(); top += RowsPerDraw) {
            const QRect band(pixels.left(), top, pixels.width(),
                             std::min(RowsPerDraw, pixels.bottom() + 1 - top));
            const QRectF target(QPointF(band.topLeft()) / ratio, QSizeF(band.size()) / ratio);
            painter.drawImage(target, grid, band);
            painter.drawImage(target, m_readings, band);
        }
    }
    // The border, which the status strip below overlaps by a pixel.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QPoint PlotCanvas::toTwips(QPointF pixels) const
{
    return {m_twips.twipsX(pixels.x()), m_twips.twipsY(pixels.y())};
}

void PlotCanvas::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(toTwips(event->position()));
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event->button(), toTwips(event->position()), event->globalPosition().toPoint());
}
