/*
 * Builds the report's two pictures as strings of SVG markup. The waterfall is a finished PNG
 * embedded as a data URI, with marks placed over it in the image's own pixel coordinates. The
 * hourly chart is drawn wholly from rectangles and texts on a fixed cell grid, from the header
 * down through the group rows and the pass counts to the colour scale. Both append to one byte
 * string in drawing order, so whatever comes later lies on top.
 */
#include "report/ReportCharts.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

namespace {

// Sizes in viewBox units, not screen pixels: the svg elements carry no width or height of their
// own, so the page decides the scale.
constexpr int LabelWidth = 64, CellWidth = 30, CellHeight = 18, HeaderHeight = 18, LegendHeight = 34;
constexpr double DarkShadePercent = 60;

QByteArray number(double value)
{
    // QByteArray::number ignores the locale, so the decimal separator is a point, as SVG needs.
    return QByteArray::number(value, 'f', 1);
}

QByteArray colourText(quint32 argb)
{
    // The alpha byte is masked off, and the padding keeps leading zeros: 0xff0000ff becomes
    // "#0000ff" rather than "#ff".
    return '#' + QByteArray::number(argb & 0xffffffu, 16).rightJustified(6, '0');
}

QByteArray pngDataUri(const QImage &image)
{
    QByteArray png;
    // The buffer writes straight into png, so the bytes are there once save() returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64();
}

// A label readable on any colour: dark text in a pale outline.
QByteArray label(double x, double y, const QByteArray &text, const char *colour)
{
    // With paint-order="stroke" the outline is painted before the fill, so its width of 3 does not
    // eat into the letters. The y given is the text's baseline, not its top.
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" fill=\"" + colour
           + "\" stroke=\"#fff\" stroke-width=\"3\" paint-order=\"stroke\" font-size=\"12\" "
             "font-weight=\"bold\">"
           + text + "</text>";
}

QByteArray compactCount(qint64 count)
{
    // Keeps counts short enough for a narrow column: 950 stays "950", 1234 becomes "1.2k", 12345
    // "12k" and 2500000 "2.5M".
    if (count >= 1'000'000)
        return QByteArray::number(double(count) / 1e6, 'f', 1) + 'M';
    if (count >= 10'000)
        return QByteArray::number(std::llround(double(count) / 1e3)) + 'k';
    if (count >= 1'000)
        return QByteArray::number(double(count) / 1e3, 'f', 1) + 'k';
    return QByteArray::number(count);
}

}  // namespace

QByteArray waterfallFigure(const Waterfall &waterfall, const std::vector<WaterfallMark> &marks)
{
    // Image and marks must share one layout: the viewBox has the image's pixel size, so row and
    // column positions from the layout can be used as SVG coordinates unchanged.
    const WaterfallLayout layout = waterfall.layout();
    const QRect data = layout.data;
    const QByteArray width = QByteArray::number(layout.image.width());
    const QByteArray height = QByteArray::number(layout.image.height());
    QByteArray svg = "<svg class=\"waterfall\" viewBox=\"0 0 " + width + ' ' + height
                     + "\" font-family=\"sans-serif\">"
                       "<image x=\"0\" y=\"0\" width=\""
                     + width + "\" height=\"" + height + "\" href=\"" + pngDataUri(waterfall.image())
                     + "\"/>";
    for (const WaterfallMark &mark : marks) {
        // Both row numbers are inclusive, hence the + 1: with a row height of 2, rows 10 to 12
        // reach from 20 to 26 below the top of the data area.
        const double top = data.top() + mark.firstRow * layout.rowHeight;
        const double bottom = data.top() + (mark.lastRow + 1) * layout.rowHeight;
        const QByteArray text = mark.label.toUtf8();
        switch (mark.kind) {
        case WaterfallMark::Kind::Alarm: {
            // The 0 only keeps the table lookup valid for an alarm without a group; the left and
            // right edges worked out from it are then not used.
            const int group = mark.group.value_or(0);
            const double left =
                data.left() + Band::ChannelGroups[size_t(group)].firstStep * WaterfallLayout::CellWidth;
            const double right = left + Band::StepsPerGroup * WaterfallLayout::CellWidth;
            // An alarm over a single thin row still gets a frame 3 units high, so that its top and
            // bottom lines don't merge.
            const double low = std::max(bottom, top + 3);
            // An alarm with a group is framed over that group's columns; one without gets a line
            // across the whole data area at its first row. QRect::right() is the last column
            // inside the rectangle, so + 1 gives its outer edge.
            svg += mark.group ? "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\""
                                    + number(right - left) + "\" height=\"" + number(low - top)
                                    + "\" fill=\"none\" stroke=\"#e00000\" stroke-width=\"2\"/>"
                              : "<line x1=\"" + number(data.left()) + "\" y1=\"" + number(top) + "\" x2=\""
                                    + number(data.right() + 1) + "\" y2=\"" + number(top)
                                    + "\" stroke=\"#e00000\" stroke-width=\"2\"/>";
            svg += label((mark.group ? left : data.left()) + 3, top + 13, text, "#b00000");
            break;
        }
        case WaterfallMark::Kind::Note:
        case WaterfallMark::Kind::Outage: {
            const bool note = mark.kind == WaterfallMark::Kind::Note;
            // Notes and outages are a single line through the middle of their rows, so even a long
            // outage shows no extent here. Dashes set notes apart from outages without relying on
            // colour.
            const double y = (top + bottom) / 2;
            svg += "<line x1=\"" + number(data.left()) + "\" y1=\"" + number(y) + "\" x2=\""
                   + number(data.right() + 1) + "\" y2=\"" + number(y) + "\" stroke=\""
                   + (note ? "#ffffff" : "#ff00ff") + "\" stroke-width=\"1.5\""
                   + (note ? " stroke-dasharray=\"6 3\"" : "") + "/>";
            svg += label(data.left() + 3, y - 3, text, note ? "#003c8f" : "#8f0080");
            break;
        }
        }
    }
    return svg + "</svg>";
}

QByteArray hourlyChart(const HourlyOccupancy &hourly, const GroupThresholds &thresholds,
                       const GroupFlags &groupsShown)
{
    // Maps chart rows to group numbers, since hidden groups leave no gap. With only groups 1 and 4
    // shown, row 1 is group 4; names, thresholds and cells must be looked up by group, positions
    // by row.
    std::vector<int> groups;
    for (size_t g = 0; g < groupsShown.size(); ++g) {
        if (groupsShown[g])
            groups.push_back(int(g));
    }
    const int rows = int(groups.size());
    // Everything below the group rows moves with their number: three rows put the passes at 18 +
    // 54 = 72, the scale at 72 + 18 + 8 = 98 and the bottom edge at 132. With no group shown, the
    // header, passes and scale remain.
    const int chartWidth = LabelWidth + HourlyOccupancy::Hours * CellWidth;
    const int passesTop = HeaderHeight + rows * CellHeight;
    const int legendTop = passesTop + CellHeight + 8;
    const int chartHeight = legendTop + LegendHeight;
    QByteArray svg = "<svg class=\"hourly\" viewBox=\"0 0 " + QByteArray::number(chartWidth + 2) + ' '
                     + QByteArray::number(chartHeight) + "\" font-family=\"sans-serif\" font-size=\"10\">";
    for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour) {
        const int x = LabelWidth + hour * CellWidth;
        svg += "<text x=\"" + QByteArray::number(x + CellWidth / 2) + "\" y=\"13\" text-anchor=\"middle\">"
               + QByteArray::number(hour).rightJustified(2, '0') + "</text>";
    }
    for (int row = 0; row < rows; ++row) {
        const int group = groups[size_t(row)];
        const int y = HeaderHeight + row * CellHeight;
        svg += "<text x=\"4\" y=\"" + QByteArray::number(y + 13) + "\">"
               + Band::ChannelGroups[size_t(group)].name + "</text>";
        for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour) {
            const int x = LabelWidth + hour * CellWidth;
            const HourlyOccupancy::Cell cell = hourly.cell(hour, group, thresholds[size_t(group)]);
            // An hour without measured passes is grey with a dash, so that it can't be taken for a
            // measured 0 %.
            const bool empty = cell.passesMeasured == 0;
            const double percent = cell.percent();
            svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) + "\" width=\""
                   + QByteArray::number(CellWidth) + "\" height=\"" + QByteArray::number(CellHeight)
                   + "\" fill=\"" + (empty ? QByteArray("#e0e0e0") : colourText(occupancyShade(percent)))
                   + "\" stroke=\"#fff\"/>";
            // Text turns white only above 60 %, judged on the unrounded share: 60.3 prints as a
            // white "60", 60.0 as a black one.
            svg += "<text x=\"" + QByteArray::number(x + CellWidth / 2) + "\" y=\""
                   + QByteArray::number(y + 13) + "\" text-anchor=\"middle\" fill=\""
                   + (percent > DarkShadePercent ? "#fff" : "#000") + "\">"
                   + (empty ? QByteArray("–") : QByteArray::number(std::lround(percent))) + "</text>";
        }
    }
    svg += "<text x=\"4\" y=\"" + QByteArray::number(passesTop + 13) + "\">passes</text>";
    for (int hour = 0; hour < HourlyOccupancy::Hours; ++hour) {
        const int x = LabelWidth + hour * CellWidth;
        svg += "<text x=\"" + QByteArray::number(x + CellWidth / 2) + "\" y=\""
               + QByteArray::number(passesTop + 13) + "\" text-anchor=\"middle\" font-size=\"8\">"
               + compactCount(hourly.passesInHour(hour)) + "</text>";
    }
    // The scale: ten steps from 0 % to 100 %.
    for (int step = 0; step <= 10; ++step) {
        // Both ends are drawn, each swatch two cells wide: step 3 starts at 64 + 3 * 60 = 244 and
        // is labelled "30 %" at its middle, 274.
        const int x = LabelWidth + step * 2 * CellWidth;
        svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(legendTop)
               + "\" width=\"" + QByteArray::number(2 * CellWidth) + "\" height=\"12\" fill=\""
               + colourText(occupancyShade(step * 10.0)) + "\"/>";
        svg += "<text x=\"" + QByteArray::number(x + CellWidth) + "\" y=\""
               + QByteArray::number(legendTop + 24) + "\" text-anchor=\"middle\">"
               + QByteArray::number(step * 10) + " %</text>";
    }
    return svg + "</svg>";
}
