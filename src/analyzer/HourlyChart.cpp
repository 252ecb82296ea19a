/*
 * Draws a grid of hours against channel groups and explains each cell in a tooltip. showHours()
 * copies the figures for one threshold and picks the groups that get a row. Painting, size hints
 * and tooltips then work from that copy, so a new threshold needs another call. Painting and hit
 * testing share cellRect(), which keeps the tooltip on the cell the user sees.
 */
#include "analyzer/HourlyChart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The preferred width in sizeHint() is twice this for each hour.
constexpr int CellMinimumWidth = 9;
// Taken off the right and bottom of each cell, so the background shows between neighbours.
constexpr int Gap = 1;

}  // namespace

HourlyChart::HourlyChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picHourlyOccupancy"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HourlyChart::showHours(const HourlyOccupancy *hourly, double thresholdDbm)
{
    // The cells are copied, so the pointer is not needed after this call. With nullptr they are
    // emptied, which also leaves no rows.
    for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour)
        for (int group = 0; group < Groups; ++group)
            m_cells[size_t(hour)][size_t(group)] =
                hourly ? hourly->cell(hour, group, thresholdDbm) : HourlyOccupancy::Cell{};
    m_days = hourly ? hourly->days() : 0;
    m_rows.clear();
    for (int group = 0; group < Groups; ++group)
        for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour)
            if (m_cells[size_t(hour)][size_t(group)].passesMeasured > 0) {
                m_rows.push_back(group);
                // One measured hour is enough for a row, and stopping here keeps the group from
                // being listed twice. Rows stay in group order.
                break;
            }
    // The size hints depend on the number of rows, so the layout has to ask for them again.
    updateGeometry();
    update();
}

int HourlyChart::labelWidth() const
{
    // A sample name sets the width. One of the two extra characters is the space paintEvent()
    // leaves between name and cells.
    return fontMetrics().horizontalAdvance(QStringLiteral("Grp 8")) + 2 * fontMetrics().averageCharWidth();
}

int HourlyChart::headerHeight() const
{
    return fontMetrics().height() + 2;
}

QSize HourlyChart::minimumSizeHint() const
{
    // Each row as tall as its group's name.
    return {labelWidth() + HourlyOccupancy::Hours * CellMinimumWidth,
            headerHeight() + int(m_rows.size()) * (fontMetrics().height() + Gap)};
}

QSize HourlyChart::sizeHint() const
{
    return {labelWidth() + HourlyOccupancy::Hours * 2 * CellMinimumWidth,
            headerHeight() + int(m_rows.size()) * (fontMetrics().height() * 3 / 2 + Gap)};
}

QRect HourlyChart::cellRect(int hour, int row) const
{
    const int left = labelWidth();
    const int top = headerHeight();
    const double width = double(this->width() - left) / HourlyOccupancy::Hours;
    // Without rows the height is divided by one, not zero.
    const double height = double(this->height() - top) / double(std::max<size_t>(1, m_rows.size()));
    const int x = left + int(hour * width);
    const int y = top + int(row * height);
    // The far edges come from the next cell's start, not from a fixed size, so rounding never adds
    // up. With 250 pixels for 24 hours the starts are 0, 10, 20 and 31, making the first three
    // cells 9, 9 and 10 wide after the gap.
    return QRect(x, y, left + int((hour + 1) * width) - x - Gap, top + int((row + 1) * height) - y - Gap);
}

void HourlyChart::paintEvent(QPaintEvent *)
{
    // With no group measured, not even the hour numbers are drawn.
    if (m_rows.empty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int label = labelWidth();
    // Every hour's number where it fits, else every third.
    const int hourText = fontMetrics().horizontalAdvance(QStringLiteral("23")) + 2;
    // Hour 0 starts at a whole pixel, so its width is rounded down and is the narrowest of the
    // row: a number that fits there fits in every cell.
    const int every = cellRect(0, 0).width() + Gap >= hourText ? 1 : 3;
    for (int hour = 0; hour < HourlyOccupancy::Hours; hour += every) {
        const QRect cell = cellRect(hour, 0);
        // The rectangle reaches past the cell on both sides, so a number wider than its cell is
        // centred on it without being cut off.
        painter.drawText(QRect(cell.left() - hourText, 0, cell.width() + 2 * hourText, headerHeight()),
                         Qt::AlignCenter, QString::number(hour));
    }
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const int group = m_rows[size_t(row)];
        const QRect first = cellRect(0, row);
        painter.drawText(QRect(0, first.top(), label - fontMetrics().averageCharWidth(), first.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromLatin1(Band::ChannelGroups[size_t(group)].name));
        for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour) {
            const HourlyOccupancy::Cell &c = m_cells[size_t(hour)][size_t(group)];
            const QRect cell = cellRect(hour, row);
            // An hour measured but never busy still gets its shade, which keeps it apart from one
            // without any passes.
            if (c.passesMeasured > 0)
                painter.fillRect(cell, QColor::fromRgba(occupancyShade(c.percent())));
            else
                painter.fillRect(cell, palette().color(QPalette::Base));
        }
    }
}

bool HourlyChart::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const QPoint at = static_cast<QHelpEvent *>(event)->pos();
    for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour)
        for (int row = 0; row < int(m_rows.size()); ++row) {
            // The gap is counted with the cell on its left or above, so the tooltip does not
            // vanish between cells.
            if (!cellRect(hour, row).adjusted(0, 0, Gap, Gap).contains(at))
                continue;
            const int group = m_rows[size_t(row)];
            const HourlyOccupancy::Cell &c = m_cells[size_t(hour)][size_t(group)];
            const QString name = QString::fromLatin1(Band::ChannelGroups[size_t(group)].name);
            // Padded to two digits; the last hour reads "23:00-24:00".
            const QString hours = QStringLiteral("%1:00-%2:00")
                                      .arg(hour, 2, 10, QLatin1Char('0'))
                                      .arg(hour + 1, 2, 10, QLatin1Char('0'));
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                               c.passesMeasured > 0 ? tr("%1, %2: busy in %3 of %4 passes (%5 %)")
                                                          .arg(name, hours)
                                                          .arg(c.passesAtOrAbove)
                                                          .arg(c.passesMeasured)
                                                          .arg(c.percent(), 0, 'f', 1)
                                                    : tr("%1, %2: not measured").arg(name, hours),
                               this);
            return true;
        }
    QToolTip::hideText();
    // Ignoring the event lets Qt offer it to the parent widget, whose own tooltip may apply.
    event->ignore();
    return true;
}
