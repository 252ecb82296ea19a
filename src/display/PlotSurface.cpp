/*
 * Keeps the plot's drawing in an image of device pixels and copies from it whatever part of the
 * widget needs repainting. A resize or a clear first brings that image to the widget's size; the
 * resize keeps the old picture where both sizes overlap, while the clear paints over all of it.
 * Pointer events leave as signals in twips.
 */
#include "PlotSurface.h"

#include "platform/Twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

PlotSurface::PlotSurface(const TwipsLayout &twips, QWidget *parent) : QWidget(parent), m_twips(twips)
{
    setObjectName(QStringLiteral("frDisplay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotSurface::setBackgroundColor(const QColor &color)
{
    // Set before clearing, because clear() fills the image with this colour.
    m_background = color;
    clear();
}

void PlotSurface::clear()
{
    fitImageToSize();
    m_image.fill(m_background);
    update();
}

QSize PlotSurface::devicePixelSize() const
{
    return size() * devicePixelRatioF();
}

void PlotSurface::resizeEvent(QResizeEvent *)
{
    fitImageToSize();
}

// A hidden widget gets its resize event only when shown, so clearing brings
// the image to the current size too.
void PlotSurface::fitImageToSize()
{
    const QSize wanted = devicePixelSize();
    if (m_image.size() == wanted)
        return;
    // An image without pixels is null and cannot be painted on, so an empty widget still gets one
    // pixel.
    QImage resized(wanted.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    resized.setDevicePixelRatio(devicePixelRatioF());
    resized.fill(m_background);
    if (!m_image.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(QPoint(0, 0), m_image);
    }
    m_image = resized;
}

void PlotSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The source is in image pixels: at a ratio of 1.5, an exposed width of 100 takes 150 of them.
    painter.drawImage(
        event->rect(), m_image,
        QRectF(event->rect().topLeft() * devicePixelRatioF(), event->rect().size() * devicePixelRatioF()));
}

QPoint PlotSurface::toTwips(QPointF pixels) const
{
    return {m_twips.twipsX(pixels.x()), m_twips.twipsY(pixels.y())};
}

void PlotSurface::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(toTwips(event->position()));
}

void PlotSurface::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event->button(), toTwips(event->position()), event->globalPosition().toPoint());
}
