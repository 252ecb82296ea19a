/*
 * Paints one column of the plot at a time into a QImage, either as a bar or as line segments, and
 * returns the rectangle that bounds the changed pixels so the caller can limit its repaint. Both
 * ways go through fill() and line(), which clip to the image before PixelWriter touches memory.
 * State carries over between calls: trace() keeps the end point of each trace, so line columns
 * must come in order from column 0, and m_foreground keeps the last trace's colour, which the
 * sweep line of paintBar() then uses.
 */
#include "ColumnPainter.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace {

// A column is a few solid rectangles and dots, written straight into the
// image's scan lines: a painter per column cost more than all else a live
// reading does. Every fill and dot replaces what it covers, so a column
// erased to a transparent background lets the grid beneath show through.
class PixelWriter {
public:
    // bits() detaches a shared image, so the pointer belongs to this image alone. The colour is
    // encoded once in the image's own format: red with alpha 128 becomes 0x80800000 premultiplied,
    // 0x80ff0000 as ARGB32 and 0xffff0000 as RGB32. Other formats take the slower setPixelColor().
    PixelWriter(QImage &image, const QColor &color)
        : m_image(image), m_color(color), m_pixels(image.bits()), m_lineBytes(image.bytesPerLine())
    {
        switch (image.format()) {
        case QImage::Format_ARGB32_Premultiplied: m_value = qPremultiply(color.rgba()); break;
        case QImage::Format_ARGB32: m_value = color.rgba(); break;
        case QImage::Format_RGB32: m_value = 0xff000000U | color.rgb(); break;
        default: m_direct = false;
        }
    }

    void fill(const QRect &area)
    {
        // Nothing is clipped here, so the area must lie inside the image. QRect's bottom() and
        // right() name the last pixel itself, hence <= and the + 1.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (m_direct) {
                QRgb *line = lineAt(y);
                std::fill(line + area.left(), line + area.right() + 1, m_value);
            } else {
                for (int x = area.left(); x <= area.right(); ++x)
                    m_image.setPixelColor(x, y, m_color);
            }
        }
    }

    void dot(int x, int y)
    {
        if (m_direct)
            lineAt(y)[x] = m_value;
        else
            m_image.setPixelColor(x, y, m_color);
    }

private:
    // The line length counts bytes and may include padding, so the offset is added before the
    // cast.
    QRgb *lineAt(int y) const { return reinterpret_cast<QRgb *>(m_pixels + y * m_lineBytes); }

    QImage &m_image;
    QColor m_color;
    uchar *m_pixels;
    qsizetype m_lineBytes;
    QRgb m_value = 0;
    bool m_direct = true;
};

}  // namespace

QRect ColumnPainter::fill(QImage &image, int left, int top, int right, int bottom, const QColor &color) const
{
    // right and bottom are exclusive: left 3 and right 5 paint pixels 3 and 4. Reversed or empty
    // areas paint nothing.
    if (right <= left || bottom <= top)
        return {};
    const QRect area = QRect(left, top, right - left, bottom - top).intersected(image.rect());
    if (area.isEmpty())
        return {};
    PixelWriter(image, color).fill(area);
    return area;
}

// Steps from the start pixel towards the end pixel, leaving the end pixel
// out; a line of no length is a single dot.
QRect ColumnPainter::line(QImage &image, QPointF from, QPointF to, const ColumnScale &scale,
                          const QColor &color) const
{
    int x = roundHalfEven(from.x() / scale.tppx);
    int y = roundHalfEven(from.y() / scale.tppy);
    const int endX = roundHalfEven(to.x() / scale.tppx);
    // The upright case leaves the end pixel out in both directions: from row 0 to 10 it fills rows
    // 0 to 9, from 10 to 0 rows 1 to 10.
    const int endY = roundHalfEven(to.y() / scale.tppy);
    // The sweep lines stand upright: one narrow fill.
    if (x == endX && y != endY)
        return fill(image, x, std::min(y, endY + 1), x + 1, std::max(y + 1, endY), color);
    PixelWriter writer(image, color);
    QRect touched;
    const auto plot = [&](int px, int py) {
        if (image.rect().contains(px, py)) {
            writer.dot(px, py);
            touched |= QRect(px, py, 1, 1);
        }
    };
    if (x == endX && y == endY) {
        plot(x, y);
    } else {
        const int dx = std::abs(endX - x);
        const int dy = -std::abs(endY - y);
        const int stepX = x < endX ? 1 : -1;
        const int stepY = y < endY ? 1 : -1;
        // Bresenham's method with dy held negative. From (0,0) to (3,1) the error starts at 2 and
        // the dots are (0,0), (1,0) and (2,1). The doubled error is taken before either test,
        // since the first one changes error.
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
    return touched;
}

QRect ColumnPainter::paintBar(QImage &image, const ColumnScale &s, const ColumnColors &colors,
                              const ColumnReading &reading)
{
    const int x = reading.column;
    const double width = s.stepWidth;
    const int left = roundHalfEven(width * x / s.tppx);
    // With a width of 60, tppx 15 and barGap 1, column 3 gets left 12 and right 15: pixels 12 to
    // 14, with 15 left as the gap.
    const int right = roundHalfEven(left + width / s.tppx - s.barGap);
    const int bottom = roundHalfEven(s.plotHeight / s.tppy - 1);
    // A larger magnitude gives a shorter bar: level 50 under an upper limit of 20 at 3 pixels per
    // dB starts at row 90. The limit of the clamp below is kept from going negative, as std::clamp
    // needs its bounds in order.
    const int level = reading.level - s.upperMagnitude;

    // The background goes only where the bar does not, each pixel written once.
    const int barTop =
        std::clamp(roundHalfEven(level * static_cast<double>(s.pixelsPerDb)), 0, std::max(bottom, 0));
    QRect touched = fill(image, left, 0, right, barTop, colors.background);
    if (reading.sweep) {
        const double sweepX = width * (x + 1) + s.tppx;
        touched |= line(image, {sweepX, 1}, {sweepX, static_cast<double>(s.plotHeight)}, s, m_foreground);
    }
    touched |= fill(image, left, barTop, right, bottom, colors.last);

    if (reading.peak) {
        // One row higher than a bar of the same level, so the two-row mark straddles the bar's top
        // edge.
        const int top =
            roundHalfEven(static_cast<double>(s.pixelsPerDb) * (*reading.peak - s.upperMagnitude) - 1);
        touched |= fill(image, left, top, right, top + 2, colors.peak);
    }
    if (reading.average) {
        const int plotPixels = roundHalfEven(s.plotHeight / s.tppy);
        // The average is scaled by the plot's real height, not by pixelsPerDb: 200 pixels for
        // limits 20 to 120 give 2 per dB. The limits must differ.
        const double perDb = static_cast<double>(plotPixels) / (s.lowerMagnitude - s.upperMagnitude);
        const int top = roundHalfEven(perDb * (*reading.average - s.upperMagnitude));
        touched |= fill(image, left, top, right, top + 2, colors.average);
    }
    return touched;
}

QRect ColumnPainter::trace(QImage &image, QPoint &end, int column, double y, const ColumnScale &s,
                           const QColor &color)
{
    m_foreground = color;
    const double width = s.stepWidth;
    const double x = column * width + width / 2;
    const QPointF to(x, y);
    // line() omits the end pixel, which the next column's segment draws as its start. Column 0
    // begins a new trace with a single dot. A column without a reading leaves the end point alone,
    // so the next segment spans the gap.
    const QRect touched = line(image, column == 0 ? to : QPointF(end), to, s, color);
    end = QPoint(roundHalfEven(x), roundHalfEven(y));
    return touched;
}

QRect ColumnPainter::paintLine(QImage &image, const ColumnScale &s, const ColumnColors &colors,
                               const ColumnReading &reading)
{
    const int x = reading.column;
    const double width = s.stepWidth;
    // Clears from this column's point towards the next one, leaving the segments already drawn on
    // the left. With a width of 60 and tppx 15, column 3 has its point at pixel 14 and clears 14
    // to 18.
    const int eraseLeft = roundHalfEven((x + 0.5) * width / s.tppx);
    const int eraseRight = roundHalfEven(width / s.tppx + eraseLeft + 1);
    QRect touched =
        fill(image, eraseLeft, 0, eraseRight, roundHalfEven(s.plotHeight / s.tppy), colors.background);

    // Reset for each column, because trace() below leaves its own colour here and the sweep line
    // would take it.
    m_foreground = Qt::black;
    if (reading.sweep) {
        const double sweepX = (x + 1.5) * width + s.tppx;
        touched |= line(image, {sweepX, 1}, {sweepX, static_cast<double>(s.plotHeight)}, s, m_foreground);
    }
    const auto heightOf = [&](int magnitude) {
        return static_cast<double>(static_cast<float>(magnitude - s.upperMagnitude) * s.twipsPerDb);
    };
    touched |= trace(image, m_lastPoint, x, heightOf(reading.level), s, colors.last);
    if (reading.peak)
        touched |= trace(image, m_peakPoint, x, heightOf(*reading.peak), s, colors.peak);
    if (reading.average)
        touched |= trace(image, m_averagePoint, x, heightOf(*reading.average), s, colors.average);
    return touched;
}
