#include "ColumnPainter.h"

#include "ImagePixels.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Every fill and dot replaces what it covers, so a column erased to a
// transparent background lets the grid beneath show through.
void beginColumn(QPainter &painter, const QImage &image)
{
    paintInImagePixels(painter, image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
}

}  // namespace

QRect ColumnPainter::fill(QPainter &painter, int left, int top, int right, int bottom,
                          const QColor &color) const
{
    if (right <= left || bottom <= top)
        return {};
    const QPaintDevice *image = painter.device();
    const QRect area = QRect(left, top, right - left, bottom - top)
                           .intersected(QRect(0, 0, image->width(), image->height()));
    if (area.isEmpty())
        return {};
    painter.fillRect(area, color);
    return area;
}

// Steps from the start pixel towards the end pixel, leaving the end pixel
// out; a line of no length is a single dot.
QRect ColumnPainter::line(QPainter &painter, QImage &image, QPointF from, QPointF to,
                          const ColumnScale &scale, const QColor &color) const
{
    int x = roundHalfEven(from.x() / scale.tppx);
    int y = roundHalfEven(from.y() / scale.tppy);
    const int endX = roundHalfEven(to.x() / scale.tppx);
    const int endY = roundHalfEven(to.y() / scale.tppy);
    // The sweep lines stand upright: one narrow fill.
    if (x == endX && y != endY)
        return fill(painter, x, std::min(y, endY + 1), x + 1, std::max(y + 1, endY), color);
    QPolygon points;
    const auto plot = [&](int px, int py) {
        if (image.rect().contains(px, py))
            points << QPoint(px, py);
    };
    if (x == endX && y == endY) {
        plot(x, y);
    } else {
        const int dx = std::abs(endX - x);
        const int dy = -std::abs(endY - y);
        const int stepX = x < endX ? 1 : -1;
        const int stepY = y < endY ? 1 : -1;
        int error = dx + dy;
        while (x != endX || y != endY) {
            plot(x, y);
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += stepX;
            }
            if (doubled <= dx) {
                error += dx;
                y += stepY;
            }
        }
    }
    if (points.isEmpty())
        return {};
    painter.setPen(QPen(color, 0));
    painter.drawPoints(points);
    return points.boundingRect();
}

QRect ColumnPainter::paintBar(QImage &image, const ColumnScale &s, const ColumnColors &colors,
                              const ColumnReading &reading)
{
    const int x = reading.column;
    const double width = s.stepWidth;
    const int left = roundHalfEven(width * x / s.tppx);
    const int right = roundHalfEven(left + width / s.tppx - s.barGap);
    const int bottom = roundHalfEven(s.plotHeight / s.tppy - 1);
    const int level = reading.level - s.upperMagnitude;

    QPainter painter(&image);
    beginColumn(painter, image);
    QRect touched = fill(painter, left, 0, right, bottom, colors.background);
    if (reading.sweep) {
        const double sweepX = width * (x + 1) + s.tppx;
        touched |=
            line(painter, image, {sweepX, 1}, {sweepX, static_cast<double>(s.plotHeight)}, s, m_foreground);
    }
    touched |= fill(painter, left, roundHalfEven(level * static_cast<double>(s.pixelsPerDb)), right, bottom,
                    colors.last);

    if (reading.peak) {
        const int top =
            roundHalfEven(static_cast<double>(s.pixelsPerDb) * (*reading.peak - s.upperMagnitude) - 1);
        touched |= fill(painter, left, top, right, top + 2, colors.peak);
    }
    if (reading.average) {
        const int plotPixels = roundHalfEven(s.plotHeight / s.tppy);
        const double perDb = static_cast<double>(plotPixels) / (s.lowerMagnitude - s.upperMagnitude);
        const int top = roundHalfEven(perDb * (*reading.average - s.upperMagnitude));
        touched |= fill(painter, left, top, right, top + 2, colors.average);
    }
    return touched;
}

QRect ColumnPainter::trace(QPainter &painter, QImage &image, QPoint &end, int column, double y,
                           const ColumnScale &s, const QColor &color)
{
    m_foreground = color;
    const double width = s.stepWidth;
    const double x = column * width + width / 2;
    const QPointF to(x, y);
    const QRect touched = line(painter, image, column == 0 ? to : QPointF(end), to, s, color);
    end = QPoint(roundHalfEven(x), roundHalfEven(y));
    return touched;
}

QRect ColumnPainter::paintLine(QImage &image, const ColumnScale &s, const ColumnColors &colors,
                               const ColumnReading &reading)
{
    const int x = reading.column;
    const double width = s.stepWidth;
    const int eraseLeft = roundHalfEven((x + 0.5) * width / s.tppx);
    const int eraseRight = roundHalfEven(width / s.tppx + eraseLeft + 1);
    QPainter painter(&image);
    beginColumn(painter, image);
    QRect touched =
        fill(painter, eraseLeft, 0, eraseRight, roundHalfEven(s.plotHeight / s.tppy), colors.background);

    m_foreground = Qt::black;
    if (reading.sweep) {
        const double sweepX = (x + 1.5) * width + s.tppx;
        touched |=
            line(painter, image, {sweepX, 1}, {sweepX, static_cast<double>(s.plotHeight)}, s, m_foreground);
    }
    const auto heightOf = [&](int magnitude) {
        return static_cast<double>((magnitude - s.upperMagnitude) * s.twipsPerDb);
    };
    touched |= trace(painter, image, m_lastPoint, x, heightOf(reading.level), s, colors.last);
    if (reading.peak)
        touched |= trace(painter, image, m_peakPoint, x, heightOf(*reading.peak), s, colors.peak);
    if (reading.average)
        touched |= trace(painter, image, m_averagePoint, x, heightOf(*reading.average), s, colors.average);
    return touched;
}
