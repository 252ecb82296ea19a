/*
 * Draws the analyzer's plot in layers that share one PlotScene: its layout, view, level range and
 * colours. The scene turns frequencies and levels into pixels, and the painting functions place
 * things through it, so grid, mask, traces and markers line up. Traces become layers, then runs of
 * neighbouring readings, then polylines. The area functions work out which pixels a change of
 * traces or markers can touch, so they must keep step with the painting code whose reach they
 * predict. The legend swatch, the captioned picture and the focus frame stand apart from the plot
 * itself.
 */
#include "analyzer/PlotPainter.h"

#include "analyzer/AxisTicks.h"
#include "analyzer/ChangeList.h"
#include "analyzer/TraceCsv.h"
#include "recordings/Waterfall.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int LabelGap = 8;

// The height of a marker's triangle is twice this.
int markerSize(const QFont &font)
{
    // A font 18 pixels high gives 6, a triangle 12 high; below 12 pixels the floor of 4 holds.
    // markerArea() reckons with the same size, so the two stay in step.
    return std::max(4, QFontMetrics(font).height() / 3);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Whole pixels: a line a pixel wide is drawn many times quicker than one a little wider.
double penWidth(const QFont &font)
{
    // A font 15 pixels high gives 1, and the pen becomes 2 wide from a height of 22.5.
    return std::max(1.0, std::round(QFontMetricsF(font).height() / 15.0));
}

// The groups' edges lie half a step beyond their first and last steps.
std::pair<double, double> groupEdges(const PlotScene &scene, int group)
{
    // Dividing by 20 takes tenths of a MHz to MHz and halves them in one go: a step of 5 tenths
    // gives 0.25 MHz either side.
    const auto &g = Band::ChannelGroups[size_t(group)];
    const double halfStep = Band::StepTenths / 20.0;
    return {scene.xOfMHz(Zoom::stepMHz(g.firstStep) - halfStep),
            scene.xOfMHz(Zoom::stepMHz(g.lastStep()) + halfStep)};
}

void paintGroups(QPainter &painter, const PlotScene &scene)
{
    const PlotLayout &layout = scene.layout;
    const QFontMetrics metrics(scene.font);
    const QRect across(layout.spectrum.left(), layout.spectrum.top(), layout.spectrum.width(),
                       layout.groupStrip.bottom() - layout.spectrum.top() + 1);
    painter.save();
    // Zoomed in, a group's edges can lie far outside the plot, so hatching and strip are cut at
    // the spectrum's sides.
    painter.setClipRect(across);
    for (int g = 0; g < int(Band::ChannelGroups.size()); ++g) {
        const auto [left, right] = groupEdges(scene, g);
        const QRectF column(left, across.top(), right - left, across.height());
        const bool inside = scene.groupInsideLimits[size_t(g)], selected = scene.groupSelected[size_t(g)];
        const bool alarm = scene.groupInAlarm[size_t(g)];
        // Being outside the limits is tested first, so a group both outside and switched off gets
        // the cross hatch and, below, the name marked "(outside)".
        if (!inside)
            painter.fillRect(column, QBrush(scene.grid(), Qt::DiagCrossPattern));
        else if (!selected)
            painter.fillRect(column, QBrush(scene.grid(), Qt::BDiagPattern));

        const QRectF strip(left, layout.groupStrip.top(), right - left, layout.groupStrip.height());
        // Painted after the hatching, which it covers in the strip; the column above keeps its
        // hatch.
        if (alarm)
            painter.fillRect(strip, AlarmColour);
        painter.setPen(scene.grid());
        painter.drawLine(QPointF(left, strip.top()), QPointF(left, strip.bottom()));
        // The name in the part of the group in view, when it fits there.
        const QRectF shown = strip.intersected(QRectF(layout.groupStrip));
        const QString name = QString::fromLatin1(Band::ChannelGroups[size_t(g)].name);
        const QString marked = alarm       ? name + QStringLiteral(" (alarm)")
                               : !inside   ? name + QStringLiteral(" (outside)")
                               : !selected ? name + QStringLiteral(" (off)")
                                           : name;
        // The mark is dropped before the name is. With 50 pixels in view, a marked name of 60
        // needs 64 and gives way to the bare name, which at 30 needs 34 and is drawn; had that not
        // fitted either, the strip would stay blank there.
        const QString text = metrics.horizontalAdvance(marked) + 4 <= shown.width() ? marked : name;
        if (metrics.horizontalAdvance(text) + 4 <= shown.width()) {
            painter.setPen(alarm                ? textColour(AlarmColour)
                           : inside && selected ? scene.text()
                                                : withAlpha(scene.text(), 150));
            painter.drawText(shown, Qt::AlignCenter, text);
        }
    }
    painter.restore();
    painter.setPen(scene.grid());
    // Qt draws a rectangle's outline one pixel beyond its width and height, so the right and
    // bottom are pulled in by one to keep the frame inside the strip.
    painter.drawRect(QRect(layout.groupStrip).adjusted(0, 0, -1, -1));
}

// Dashed, in runs over the steps it watches, from step centre to step centre; each step's level
// is its mask's, so a group level shows as a flat run over the group.
void paintMask(QPainter &painter, const PlotScene &scene)
{
    // The mask's levels are in dBm, while the difference view's axis runs in dB, so they have no
    // place on it.
    if (scene.difference)
        return;
    painter.save();
    // Intersecting keeps a clip the painter already has, as in a partial repaint, and the inset
    // leaves the spectrum's frame uncovered.
    painter.setClipRect(scene.layout.spectrum.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(AlarmColour, 2 * penWidth(scene.font), Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
    QPolygonF run;
    // Goes one past the last step on purpose: that extra turn has no level, so it draws a run that
    // reaches the end of the band. The array is not read at that index.
    for (int step = 0; step <= Band::StepCount; ++step) {
        const std::optional<double> dbm = step < Band::StepCount ? scene.maskDbm[size_t(step)] : std::nullopt;
        if (dbm) {
            // The offset is added here as it is for the traces, so that a trace and its mask keep
            // their distance whatever the offset.
            run << QPointF(scene.xOfStep(step), scene.yOfDbm(*dbm + scene.levelOffsetDb));
            continue;
        }
        if (run.isEmpty())
            continue;
        // A single step watched alone shows as a short level line across its width.
        if (run.size() == 1) {
            // The spacing of steps 0 and 1 stands for that of all steps, whether or not those two
            // are in view. One point alone would give a polyline without length.
            const double half = std::abs(scene.xOfStep(1) - scene.xOfStep(0)) / 2;
            run = QPolygonF{run.first() - QPointF(half, 0), run.first() + QPointF(half, 0)};
        }
        painter.drawPolyline(run);
        run.clear();
    }
    painter.restore();
}

void paintGrid(QPainter &painter, const PlotScene &scene, const std::vector<AxisTick> &frequencies,
               const std::vector<AxisTick> &levels)
{
    const QRect &spectrum = scene.layout.spectrum;
    painter.setPen(QPen(scene.grid(), 1));
    for (const AxisTick &tick : frequencies) {
        // Tick positions count from the spectrum's left edge. Rounding to whole pixels matches
        // traceRuns(), where trace points are rounded the same way.
        const double x = std::round(spectrum.left() + tick.position);
        painter.drawLine(QPointF(x, spectrum.top()), QPointF(x, spectrum.bottom()));
    }
    for (const AxisTick &tick : levels) {
        const double y = std::round(spectrum.top() + tick.position);
        painter.drawLine(QPointF(spectrum.left(), y), QPointF(spectrum.right(), y));
    }
    // Drawn after the grid lines, so the frame lies over their ends.
    painter.drawRect(spectrum.adjusted(0, 0, -1, -1));
}

void paintAxes(QPainter &painter, const PlotScene &scene, const std::vector<AxisTick> &frequencies,
               const std::vector<AxisTick> &levels)
{
    const PlotLayout &layout = scene.layout;
    const QRect &spectrum = layout.spectrum;
    const QFontMetrics metrics(scene.font);
    painter.setPen(scene.text());
    // The right edge shared by the level labels and the "MHz" below them: clear of the tick marks
    // by one padding.
    const int labelRight = spectrum.left() - layout.tickLength - layout.padding;
    for (const AxisTick &tick : levels) {
        const int y = int(std::round(spectrum.top() + tick.position));
        painter.drawLine(spectrum.left() - layout.tickLength, y, spectrum.left() - 1, y);
        // The unit goes with the topmost label.
        const QString unit = scene.difference ? QStringLiteral(" dB") : QStringLiteral(" dBm");
        // Compares addresses, so `tick` has to stay a reference into `levels`: a copy would match
        // nothing and the unit would disappear. It also counts on the topmost level being last in
        // the list.
        const QString label = &tick == &levels.back() ? tick.label + unit : tick.label;
        const QRect box(0, y - metrics.height() / 2, labelRight, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const int labelTop = spectrum.bottom() + 1 + layout.frequencyLabelTop;
    for (const AxisTick &tick : frequencies) {
        const int x = int(std::round(spectrum.left() + tick.position));
        // QRect::bottom() is the last row inside the rectangle, so the marks start one row lower,
        // outside the frame.
        painter.drawLine(x, spectrum.bottom() + 1, x, spectrum.bottom() + layout.tickLength);
        // A tick without a label keeps its mark on the axis and its grid line.
        if (tick.label.isEmpty())
            continue;
        const int width = metrics.horizontalAdvance(tick.label);
        painter.drawText(QRect(x - width / 2 - 1, labelTop, width + 2, metrics.height()), Qt::AlignCenter,
                         tick.label);
    }
    painter.drawText(QRect(0, layout.groupStrip.top(), labelRight, layout.groupStrip.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("MHz"));
    // Beside the level axis, what its figures carry and how its traces are made, the first
    // first: clear of the markers' readout at the right, and in no more than a third of the
    // spectrum's height, so a small plot keeps its traces in view.
    const int width = spectrum.width() / 2 - 3 * layout.padding;
    // Whole lines only: a spectrum 300 pixels high with a font of 16 has room for 100 / 16 = 6
    // notes, and later ones are left out.
    const qsizetype lines = std::min<qsizetype>(scene.notes.size(), spectrum.height() / 3 / metrics.height());
    for (qsizetype i = 0; i < lines && width > 0; ++i) {
        const QString note = metrics.elidedText(scene.notes[i], Qt::ElideRight, width);
        const QRect box(spectrum.left() + layout.padding,
                        spectrum.top() + layout.padding + int(i) * metrics.height(),
                        metrics.horizontalAdvance(note) + 2 * layout.padding, metrics.height());
        // Nearly opaque, so a note stays readable over the grid and hatching painted before it in
        // the same layer.
        painter.fillRect(box, withAlpha(scene.colours.background, 225));
        painter.drawText(box, Qt::AlignCenter, note);
    }
}

void paintColourBar(QPainter &painter, const PlotScene &scene)
{
    const PlotLayout &layout = scene.layout;
    const QRect &bar = layout.colourBar;
    // One row would make the division by height - 1 below a division by zero.
    if (bar.height() < 2)
        return;
    // The report's colours from end to end; the labels say which levels they stand for here.
    const int barSpan = WaterfallColours::StrongestDbm - WaterfallColours::WeakestDbm;
    // The first row gets the strongest colour and the last the weakest exactly, since the rows are
    // spread over height - 1 intervals.
    for (int y = 0; y < bar.height(); ++y) {
        const int dbm =
            WaterfallColours::StrongestDbm - int(std::lround(double(y) * barSpan / (bar.height() - 1)));
        painter.setPen(QColor::fromRgb(WaterfallColours::level(dbm)));
        painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    const QFontMetrics metrics(scene.font);
    painter.setPen(scene.text());
    // The labels follow the scene's own range, not the fixed one of the colours. From -40 down to
    // -100 on a bar of 61 rows, the middle label -70 lies 30 * 60 / 60 = 30 rows down. The top has
    // to lie above the bottom, as positions are divided by the span.
    const int top = scene.waterfallTopDbm, bottom = scene.waterfallBottomDbm, span = top - bottom;
    // The middle label only where it stays clear of the two at the ends.
    const bool middle = bar.height() / 2 >= metrics.height() + 2;
    for (const int dbm : {top, (top + bottom) / 2, bottom}) {
        if (!middle && dbm != top && dbm != bottom)
            continue;
        const int y = bar.top() + int(std::lround(double(top - dbm) * (bar.height() - 1) / span));
        painter.drawText(QRect(layout.colourBarLabels.left(), y - metrics.height() / 2,
                               layout.colourBarLabels.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(dbm));
    }
}

qint64 pixels(const QRect &rect)
{
    // Widened before multiplying, so the product is worked out in 64 bits.
    return qint64(rect.width()) * rect.height();
}

// Runs of neighbouring measured steps, as polylines, each with the step of its first point.
struct TraceRun {
    // A run has no gaps, so points[i] belongs to step firstStep + i; paintTraces() relies on this
    // to turn step numbers into indices.
    int firstStep = 0;
    QPolygonF points;
};

std::vector<TraceRun> traceRuns(const PlotScene &scene, const ShownLevels &values)
{
    std::vector<TraceRun> runs;
    // One step beyond the view at either side, so the line towards a neighbour out of sight still
    // runs up to the edge, where the clip cuts it.
    const int first = std::max(Zoom::firstShownStep(scene.view) - 1, 0);
    const int last = std::min(Zoom::lastShownStep(scene.view) + 1, Band::StepCount - 1);
    TraceRun run;
    for (int step = first; step <= last; ++step) {
        const std::optional<double> value = values[size_t(step)];
        if (!value) {
            // A step without a reading ends the run, so no line bridges the gap. The exchange
            // hands the run over and leaves an empty one to go on with.
            if (!run.points.isEmpty())
                runs.push_back(std::exchange(run, {}));
            continue;
        }
        if (run.points.isEmpty())
            run.firstStep = step;
        // On whole pixels, as the grid lines are, so a level on a grid line covers it.
        run.points << QPointF(std::round(scene.xOfStep(step)), std::round(scene.yOfDbm(*value)));
    }
    // No gap follows a run that reaches the last step looked at, so it is added here.
    if (!run.points.isEmpty())
        runs.push_back(run);
    return runs;
}

// A trace as drawn: the values it is drawn at and its line.
struct Layer {
    ShownLevels values;
    QColor colour;
    Qt::PenStyle style;
    // Drawn one pixel wide whatever the font; set for the reference's maximum, which sets it apart
    // from the reference itself in the same colour.
    bool thin = false;
};

// The traces switched on, the lowest first: as shown (the offset added), or in the difference
// view the last trace less the reference.
std::vector<Layer> drawnLayers(const PlotScene &scene, const AnalyzerTraces &traces, const TraceSwitches &on)
{
    const AnalyzerColours &colours = scene.colours;
    // The difference view replaces the other traces whatever their switches say. It takes no level
    // offset: added to both sides, one would cancel out.
    if (on.difference)
        return {{shownDifferences(traces.last, traces.reference), colours.last, Qt::SolidLine}};
    const double offset = scene.levelOffsetDb;
    std::vector<Layer> layers;
    // The order of these blocks is the order of painting: a later trace covers an earlier one
    // where they meet, so the last trace ends up on top and the reference at the bottom.
    if (on.reference) {
        layers.push_back({shownLevels(traces.referenceMax, offset), colours.reference, Qt::DotLine, true});
        layers.push_back({shownLevels(traces.reference, offset), colours.reference, Qt::SolidLine});
    }
    if (on.min)
        layers.push_back({shownLevels(traces.min, offset), colours.min, Qt::DashLine});
    if (on.average)
        layers.push_back({shownLevels(traces.average, offset), colours.average, Qt::SolidLine});
    if (on.peak)
        layers.push_back({shownLevels(traces.peak, offset), colours.peak, Qt::SolidLine});
    if (on.last)
        layers.push_back({shownLevels(traces.last, offset), colours.last, Qt::SolidLine});
    return layers;
}

// The difference view's 0 dB and the rise the changes are listed from.
void paintDifferenceLines(QPainter &painter, const PlotScene &scene)
{
    const QRect &spectrum = scene.layout.spectrum;
    painter.setPen(QPen(scene.text(), 1));
    // In the difference view the scene's top and bottom hold dB, so yOfDbm() places differences
    // too. Both lines are rounded as trace points are, so a trace at exactly 0 dB lies on its
    // line.
    const double zero = std::round(scene.yOfDbm(0));
    painter.drawLine(QPointF(spectrum.left(), zero), QPointF(spectrum.right(), zero));
    painter.setPen(QPen(scene.colours.reference, 1, Qt::DashLine));
    const double threshold = std::round(scene.yOfDbm(scene.changeThresholdDb));
    painter.drawLine(QPointF(spectrum.left(), threshold), QPointF(spectrum.right(), threshold));
}

// Length of the line through the first `end` points: 1 gives 0, 3 gives the first two segments.
// paintTraces() uses it to find how far into its dash pattern a part of a run begins.
double lengthOf(const QPolygonF &points, qsizetype end)
{
    double length = 0;
    for (qsizetype i = 1; i < end; ++i)
        length += QLineF(points[i - 1], points[i]).length();
    return length;
}

}  // namespace

double PlotScene::xOfMHz(double mhz) const
{
    // The distance from the first column to the last is width - 1. The frequency ticks are worked
    // out over the same span, which keeps grid lines and steps on one scale.
    return layout.spectrum.left() + Zoom::pixelOfMHz(view, layout.spectrum.width() - 1, mhz);
}

double PlotScene::xOfStep(int step) const
{
    return xOfMHz(Zoom::stepMHz(step));
}

double PlotScene::yOfMarker(const Marker &marker, const AnalyzerTraces &traces) const
{
    // Here the marker sits on the difference line whichever trace it belongs to. Without a value
    // it rests on the bottom of the spectrum, as in the ordinary view below.
    if (difference) {
        const auto db = levelDifferenceDb(traces.last, traces.reference, marker.step);
        return db ? yOfDbm(*db) : layout.spectrum.bottom();
    }
    const auto level = markerLevel(marker, traces);
    return level ? yOfDbm(*level + levelOffsetDb) : layout.spectrum.bottom();
}

// Linear, with topDbm on the first row and bottomDbm on the last: from -20 to -120 over 201 rows,
// -70 lies 50 / 100 * 200 = 100 rows down. The two levels must differ. Levels outside the range
// give rows outside the spectrum, which callers clip or clamp.
double PlotScene::yOfDbm(double dbm) const
{
    const double span = topDbm - bottomDbm;
    return layout.spectrum.top() + (topDbm - dbm) / span * (layout.spectrum.height() - 1);
}

void paintBackgroundLayer(QPainter &painter, const PlotScene &scene)
{
    const PlotLayout &layout = scene.layout;
    painter.fillRect(painter.viewport(), scene.colours.background);
    painter.setFont(scene.font);
    const QFontMetrics metrics(scene.font);
    const LabelWidth width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    // The lesser of the space left of the spectrum and the space between it and the colour bar, so
    // one figure serves both ends of the axis. With the spectrum from 60 to 559 and the bar at 600
    // it is min(60, 41) - 1 = 40.
    const int room = std::min(layout.spectrum.left(), layout.colourBar.left() - layout.spectrum.right()) - 1;
    const auto frequencies = frequencyTicks(scene.view, layout.spectrum.width() - 1, width, LabelGap, room);
    const auto levels = levelTicks(scene.topDbm, scene.bottomDbm, layout.spectrum.height() - 1,
                                   metrics.height(), metrics.height() / 2);
    // Order matters: the hatching goes under the grid, the mask over both, and the notes of
    // paintAxes() over all three.
    paintGroups(painter, scene);
    paintGrid(painter, scene, frequencies, levels);
    paintMask(painter, scene);
    paintAxes(painter, scene, frequencies, levels);
    paintColourBar(painter, scene);
}

// Paints the traces between two steps, both included, so a repaint can be kept to what changed. A
// segment is drawn when both its ends are in that range, so a caller has to include the neighbours
// of a step that changed.
void paintTraces(QPainter &painter, const PlotScene &scene, const AnalyzerTraces &traces,
                 const TraceSwitches &switches, std::pair<int, int> steps)
{
    painter.save();
    painter.setClipRect(scene.layout.spectrum.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    // Crisp lines: a level reads off the pixel it lies on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Before the traces, so they run over the zero and threshold lines.
    if (switches.difference)
        paintDifferenceLines(painter, scene);
    for (const Layer &layer : drawnLayers(scene, traces, switches)) {
        const double width = layer.thin ? 1.0 : penWidth(scene.font);
        QPen pen(layer.colour, width, layer.style, Qt::FlatCap, Qt::RoundJoin);
        for (const TraceRun &run : traceRuns(scene, layer.values)) {
            const int lastStep = run.firstStep + int(run.points.size()) - 1;
            if (lastStep < steps.first || run.firstStep > steps.second)
                continue;
            if (run.points.size() == 1) {
                // A step alone shows as a short level line.
                painter.setPen(pen);
                painter.drawLine(run.points[0] - QPointF(2, 0), run.points[0] + QPointF(2, 0));
                continue;
            }
            // Only the part of the run among the steps asked for; a dash pattern goes on from
            // where the whole run would have it.
            const qsizetype from = std::max(0, steps.first - run.firstStep);
            // Indices into the run, not steps. A run of 5 points from step 10, asked for steps 12
            // to 30, gives from = 2 and to = min(4, 20) = 4: three points, two segments.
            const qsizetype to = std::min<qsizetype>(run.points.size() - 1, steps.second - run.firstStep);
            // A single point left in the range has no segment to draw.
            if (to <= from)
                continue;
            // Qt counts a dash offset in pen widths, hence the division: 30 pixels of line before
            // this part with a pen 2 wide make an offset of 15. Without it the dashes would jump
            // where a partial repaint meets the older picture. Solid lines are spared the
            // measuring.
            if (layer.style != Qt::SolidLine)
                pen.setDashOffset(lengthOf(run.points, from + 1) / width);
            painter.setPen(pen);
            painter.drawPolyline(run.points.constData() + from, int(to - from + 1));
        }
    }
    painter.restore();
}

// Lines in the labels, notes and ranges are pixel rows counted from the top of the waterfall, and
// ranges include both ends. The image is drawn unscaled, so it has to match the area's size.
void paintWaterfall(QPainter &painter, const PlotScene &scene, const QImage &image,
                    const std::vector<TimeLabel> &labels, std::pair<int, int> shownLines,
                    const std::vector<WaterfallNote> &notes,
                    const std::vector<std::pair<int, int>> &alarmLines)
{
    const PlotLayout &layout = scene.layout;
    const QRect &area = layout.waterfall;
    painter.drawImage(area.topLeft(), image);
    painter.setPen(scene.grid());
    // This frame lies one pixel outside the area on all sides, so it hides no row or column of the
    // map, unlike the spectrum's, which lies inside.
    painter.drawRect(area.adjusted(-1, -1, 0, 0));

    painter.setFont(scene.font);
    const QFontMetrics metrics(scene.font);
    painter.setPen(scene.text());
    const int labelRight = area.left() - layout.tickLength - layout.padding;
    // Laying out a text is the dearest part: those outside what is painted now are left out.
    const QRectF painted = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(painter.viewport());
    for (const TimeLabel &label : labels) {
        const int y = area.top() + label.line;
        // A whole text height of margin, twice what the centred label needs, so one partly inside
        // the painted area is not dropped.
        if (y + metrics.height() < painted.top() || y - metrics.height() > painted.bottom())
            continue;
        painter.drawLine(area.left() - layout.tickLength, y, area.left() - 1, y);
        painter.drawText(QRect(0, y - metrics.height() / 2, labelRight, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label.text);
    }
    // Inside the image's right edge, so it covers neither the time labels nor the colour bar.
    const int barWidth = std::max(3, metrics.height() / 3);
    // Both lines count, hence the + 1 in the height: an alarm over a single line still shows one
    // row.
    for (const auto &[first, last] : alarmLines)
        painter.fillRect(QRect(area.right() - barWidth + 1, area.top() + first, barWidth, last - first + 1),
                         AlarmColour);
    // A dashed white line as the report draws it, its label on a box of its own over the map.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const int labelPadding = std::max(1, metrics.height() / 8);
    std::vector<QRect> boxes;
    for (const WaterfallNote &note : notes) {
        const int y = area.top() + note.line;
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawLine(area.left(), y, area.right(), y);
        QRect box = metrics.boundingRect(note.label).adjusted(-labelPadding, 0, labelPadding, 0);
        // The box stands on its line, its lowest row just above it. Close to the top of the map
        // there is no room for that, so it is held at the edge and overlaps the line instead.
        box.moveTopLeft(QPoint(area.left() + labelPadding, std::max(area.top(), y - box.height())));
        // Notes close in time keep each label readable: one beside the other.
        for (auto taken = boxes.begin(); taken != boxes.end();)
            if (taken->intersects(box)) {
                box.moveLeft(taken->right() + 1 + labelPadding);
                // Moved, the box may now touch one it had passed before, so the check starts over.
                // It comes to an end because each move takes the box further right, past one more
                // of a finite number of boxes.
                taken = boxes.begin();
            } else {
                ++taken;
            }
        boxes.push_back(box);
        painter.fillRect(box, QColor(255, 255, 255, 220));
        painter.setPen(QColor(0, 60, 143));
        painter.drawText(box, Qt::AlignCenter, note.label);
    }
    // Ends the clip to the map before the arrow below, which lies to the left of it.
    painter.restore();
    // A negative first line means that no pass is marked.
    if (shownLines.first >= 0) {
        // A white line between two black ones shows on every colour of the map.
        const int y = area.top() + (shownLines.first + shownLines.second) / 2;
        painter.fillRect(QRect(area.left(), y - 1, area.width(), 3), Qt::black);
        painter.fillRect(QRect(area.left(), y, area.width(), 1), Qt::white);
        QPolygon arrow;
        const int size = std::max(3, metrics.height() / 3);
        // The tip touches the map's left edge and the base lies towards the time labels.
        arrow << QPoint(area.left() - 1, y) << QPoint(area.left() - 1 - size, y - size)
              << QPoint(area.left() - 1 - size, y + size);
        painter.setBrush(scene.text());
        painter.drawPolygon(arrow);
        // Reset, or outlines drawn later with this painter would come out filled.
        painter.setBrush(Qt::NoBrush);
    }
}

void paintMarkers(QPainter &painter, const PlotScene &scene, const Markers &markers,
                  const AnalyzerTraces &traces)
{
    const QRect &spectrum = scene.layout.spectrum;
    painter.setFont(scene.font);
    const QFontMetrics metrics(scene.font);
    QStringList readout;
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = markers.marker[size_t(i)];
        if (!marker.on)
            continue;
        // Added before the test for being in view, so a marker scrolled out of sight still has its
        // line in the readout. markerReadoutArea() counts markers the same way.
        readout << markerSummary(markers, i, traces, scene.view, scene.levelOffsetDb);
        if (offScreen(marker, scene.view))
            continue;
        const double x = scene.xOfStep(marker.step);
        // A level off the scale keeps its marker at the nearest edge of the spectrum.
        const double y =
            std::clamp(scene.yOfMarker(marker, traces), double(spectrum.top()), double(spectrum.bottom()));
        painter.setPen(QPen(withAlpha(scene.text(), 120), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, spectrum.top()), QPointF(x, spectrum.bottom()));
        const QPolygonF triangle = markerTriangle(scene, x, y);
        painter.setPen(QPen(scene.text(), 1));
        painter.setBrush(i == markers.selected ? QBrush(scene.text()) : QBrush(scene.colours.background));
        painter.drawPolygon(triangle);
        painter.setBrush(Qt::NoBrush);
        const QString number = QString::number(i + 1);
        painter.drawText(markerLabelRect(scene, triangle.boundingRect(), number), Qt::AlignCenter, number);
    }
    if (readout.isEmpty())
        return;
    int width = 0;
    for (const QString &line : readout)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int padding = scene.layout.padding;
    // A pixel or two to spare: measured and drawn widths round differently.
    width = std::min(width + 2 * padding + 2, spectrum.width() - 2 * padding);
    // Anchored to the top right corner, growing to the left and downwards; the notes of
    // paintAxes() keep to the left half.
    const QRect box(spectrum.right() - padding - width, spectrum.top() + padding, width,
                    int(readout.size()) * metrics.height() + 2 * padding);
    // In a small plot the readout would hide the spectrum; the marker table still has it all.
    if (box.width() > spectrum.width() / 2 || box.height() > spectrum.height() / 2)
        return;
    painter.fillRect(box, withAlpha(scene.colours.background, 225));
    painter.setPen(scene.grid());
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(scene.text());
    for (qsizetype i = 0; i < readout.size(); ++i) {
        const QRect line(box.left() + padding, box.top() + padding + int(i) * metrics.height(),
                         box.width() - 2 * padding, metrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(readout[i], Qt::ElideRight, line.width()));
    }
}

// The part of the spectrum to repaint when the readings of steps `first` to `last` change from
// `before` to `after`. It covers the old lines, to be wiped, and the new ones, to be drawn.
QRegion traceChangeArea(const PlotScene &scene, const AnalyzerTraces &before, const AnalyzerTraces &after,
                        const TraceSwitches &switches, int first, int last)
{
    // One step wider each way, because the segments to both neighbours move with a changed step.
    // Changes wholly out of view leave `from` above `to`, and the area comes out empty.
    const int from = std::max({first - 1, Zoom::firstShownStep(scene.view) - 1, 0});
    const int to = std::min({last + 1, Zoom::lastShownStep(scene.view) + 1, Band::StepCount - 1});
    std::vector<Layer> drawn = drawnLayers(scene, before, switches);
    const std::vector<Layer> now = drawnLayers(scene, after, switches);
    // Old and new layers are pooled: for the extent of a segment it makes no difference which of
    // them a value comes from.
    drawn.insert(drawn.end(), now.begin(), now.end());
    // The pen's width, and the short line a step alone is drawn as.
    const int reach = int(std::ceil(penWidth(scene.font))) + 3;
    // Each segment, from a step to the next, in all the traces drawn, old and new (a step alone
    // is a segment of its own), joined with its neighbours while that adds little: a few
    // rectangles, as a region of many makes every part of the paint slower.
    QRegion region;
    // The rectangle still growing; it joins the region when the next segment does not fit it well.
    QRect joined;
    for (int step = from; step <= to; ++step) {
        // The last step is paired with itself, which also covers a point with nothing after it.
        const int next = std::min(step + 1, to);
        std::optional<std::pair<double, double>> span;  // top, bottom
        for (const Layer &layer : drawn) {
            // A straight line stays between the heights of its ends, so the two ends suffice.
            // Where one has no reading, the other still counts.
            for (const int s : {step, next}) {
                const std::optional<double> value = layer.values[size_t(s)];
                if (!value)
                    continue;
                const double y = std::round(scene.yOfDbm(*value));
                span =
                    span ? std::pair(std::min(span->first, y), std::max(span->second, y)) : std::pair(y, y);
            }
        }
        // None of the traces has a reading at either end, so nothing is drawn here before or
        // after.
        if (!span)
            continue;
        const auto [top, bottom] = *span;
        const int left = int(std::round(scene.xOfStep(step))), right = int(std::round(scene.xOfStep(next)));
        const QRect segment(QPoint(left - reach, int(top) - reach),
                            QPoint(right + reach, int(bottom) + reach));
        // Joined while the common rectangle is at most twice the two apart. Two of 10 by 10 side
        // by side take 200 against a limit of 400 and join; with the second 10 to the right and 40
        // lower, the common one is 20 by 50 = 1000, so the first is put away and the second starts
        // afresh.
        const QRect both = joined.united(segment);
        if (joined.isEmpty()
            || qint64(both.width()) * both.height() <= 2 * (pixels(joined) + pixels(segment))) {
            joined = both;
        } else {
            region += joined;
            joined = segment;
        }
    }
    // The loop hands over a rectangle when a new one begins, so the last is still pending.
    region += joined;
    return region.intersected(scene.layout.spectrum);
}

QPolygonF markerTriangle(const PlotScene &scene, double x, double y)
{
    const int size = markerSize(scene.font);
    // The tip stays on the level and the base goes above it, or below where it would pass the
    // spectrum's top: with size 5 and the top at 10, a level at 15 would put the base at 5, so it
    // goes to 25.
    const double tip = y, base = y - 2 * size >= scene.layout.spectrum.top() ? y - 2 * size : y + 2 * size;
    return QPolygonF({QPointF(x, tip), QPointF(x - size, base), QPointF(x + size, base)});
}

QRectF markerLabelRect(const PlotScene &scene, const QRectF &triangle, const QString &number)
{
    const QRect &spectrum = scene.layout.spectrum;
    const QFontMetrics metrics(scene.font);
    const double width = metrics.horizontalAdvance(number) + 2, height = metrics.height();
    // Above the triangle, clear of the frame; where that is too high, beside it.
    const double above = triangle.top() - height;
    if (above >= spectrum.top() + 1)
        return QRectF(triangle.center().x() - width / 2, above, width, height);
    // Level with the triangle's top, but held inside the spectrum so the number is not cut off.
    const double top =
        std::clamp(triangle.top(), double(spectrum.top() + 1), double(spectrum.bottom()) - height);
    const double right = triangle.right() + 2;
    // To the right by preference, to the left where the number would pass the right edge.
    const double left = right + width <= spectrum.right() ? right : triangle.left() - 2 - width;
    return QRectF(left, top, width, height);
}

QRect markerArea(const PlotScene &scene, int step)
{
    const QRect &spectrum = scene.layout.spectrum;
    const QFontMetrics metrics(scene.font);
    // The triangle, and the number beside it.
    const int reach = markerSize(scene.font) + 2 + metrics.horizontalAdvance(QStringLiteral("8")) + 2 + 3;
    const int x = int(std::round(scene.xOfStep(step)));
    // Full height, as the dotted line runs from top to bottom. The width is the marker's own
    // column plus the reach on both sides, enough for a number of one digit; a longer one would
    // need a wider reach.
    return QRect(x - reach, spectrum.top(), 2 * reach + 1, spectrum.height()).intersected(spectrum);
}

QRect markerReadoutArea(const PlotScene &scene, const Markers &markers)
{
    const QRect &spectrum = scene.layout.spectrum;
    const int lines = int(std::count_if(markers.marker.begin(), markers.marker.end(),
                                        [](const Marker &marker) { return marker.on; }));
    if (lines == 0)
        return {};
    // The readout is right-aligned and never wider than half the spectrum.
    const int padding = scene.layout.padding;
    // The widest readout starts just inside this: for a spectrum from 0 to 599 and a padding of 4
    // it begins at 599 - 4 - 300 = 295, and this gives 294. A change to the box in paintMarkers()
    // has to be followed here.
    const int left = spectrum.left() + spectrum.width() / 2 - padding - 2;
    // The box begins one padding down and holds two more, which makes the three counted in the
    // height.
    return QRect(left, spectrum.top(), spectrum.right() - left + 1,
                 lines * QFontMetrics(scene.font).height() + 3 * padding + 2)
        .intersected(spectrum);
}

void paintPickedRange(QPainter &painter, const PlotScene &scene, int x0, int x1)
{
    const QRect &spectrum = scene.layout.spectrum;
    // The ends may come in either order and lie outside the plot; two equal ones still give a band
    // one pixel wide.
    const int left = std::clamp(std::min(x0, x1), spectrum.left(), spectrum.right());
    const int right = std::clamp(std::max(x0, x1), spectrum.left(), spectrum.right());
    const QRect band(left, spectrum.top(), right - left + 1,
                     scene.layout.groupStrip.bottom() - spectrum.top() + 1);
    painter.fillRect(band, withAlpha(scene.text(), 40));
    painter.setPen(scene.text());
    painter.drawRect(band.adjusted(0, 0, -1, -1));
}

QPixmap legendSwatch(const QColor &colour, QSize size, Qt::PenStyle style)
{
    QPixmap pixmap(size);
    // A new pixmap's contents are undefined, so it is cleared before the line goes on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int thickness = std::max(2, size.height() / 7);
    const QRect line(0, (size.height() - thickness) / 2, size.width(), thickness);
    // Any other style, dotted included, is shown by the dashes below.
    if (style == Qt::SolidLine) {
        painter.fillRect(line, colour);
        return pixmap;
    }
    // Three dashes with gaps as long, whatever the size, so a dashed trace reads as one.
    constexpr int Dashes = 3;
    for (int i = 0; i < Dashes; ++i) {
        // Three dashes and two gaps make five equal parts: a swatch 50 wide has dashes from 0 to
        // 10, 20 to 30 and 40 to 50. Multiplying before dividing keeps the last one ending at the
        // swatch's edge for widths that five does not divide.
        const int left = line.left() + line.width() * 2 * i / (2 * Dashes - 1);
        const int right = line.left() + line.width() * (2 * i + 1) / (2 * Dashes - 1);
        painter.fillRect(QRect(left, line.top(), right - left, thickness), colour);
    }
    return pixmap;
}

// Lays the items out first, since the number of lines they take decides the picture's height, and
// paints afterwards.
QImage captionedPicture(const QImage &plot, const QString &title, const std::vector<LegendEntry> &legend,
                        const QStringList &notes, const PlotScene &scene)
{
    const QFontMetrics metrics(scene.font);
    const int padding = scene.layout.padding, line = metrics.height();
    const QSize swatch(2 * line, line);
    const qreal ratio = plot.devicePixelRatio();
    // The layout is in logical pixels: a plot of 1600 device pixels at a ratio of 2 counts as 800.
    const int width = int(std::lround(plot.width() / ratio));
    // Each item after the title where it fits on the line, else on a new line.
    struct Item {
        QPoint at;
        // Null for a note, which has no swatch. It points into `legend`, which outlives the items.
        const LegendEntry *entry = nullptr;
        QString text;
    };
    std::vector<Item> items;
    int x = padding, y = padding + line + padding;
    auto place = [&](const LegendEntry *entry, const QString &text) {
        const int itemWidth = (entry ? swatch.width() + padding : 0) + metrics.horizontalAdvance(text);
        // The first test keeps an item too wide for any line from leaving an empty one behind; it
        // stays where it is and is shortened when drawn. In a width of 300 with a padding of 4, an
        // item of 120 at x = 200 would end at 320, past 296, and wraps.
        if (x > padding && x + itemWidth > width - padding) {
            x = padding;
            y += line + padding;
        }
        items.push_back({QPoint(x, y), entry, text});
        x += itemWidth + 3 * padding;
    };
    for (const LegendEntry &entry : legend)
        place(&entry, entry.text);
    for (const QString &note : notes)
        place(nullptr, note);
    // `y` is the top of the last line of items, so that line's height is added. Without items
    // nothing stands there and `y` is already below the title.
    const int captionHeight = (items.empty() ? y : y + line) + padding;

    QImage picture(QSize(width, captionHeight + int(std::lround(plot.height() / ratio))) * ratio,
                   QImage::Format_RGB32);
    // Set before the painter is made, so it draws in logical coordinates on an image allocated in
    // device pixels.
    picture.setDevicePixelRatio(ratio);
    picture.fill(scene.colours.background);
    QPainter painter(&picture);
    painter.setFont(scene.font);
    painter.setPen(scene.text());
    painter.drawText(QRect(padding, padding, width - 2 * padding, line), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title, Qt::ElideMiddle, width - 2 * padding));
    for (const Item &item : items) {
        int textLeft = item.at.x();
        if (item.entry) {
            painter.drawPixmap(item.at, legendSwatch(item.entry->colour, swatch, item.entry->style));
            textLeft += swatch.width() + padding;
        }
        painter.drawText(QRect(textLeft, item.at.y(), width - textLeft, line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(item.text, Qt::ElideRight, width - padding - textLeft));
    }
    // The plot carries its own ratio, so it is drawn at its logical size and fills the width below
    // the caption.
    painter.drawImage(QPoint(0, captionHeight), plot);
    return picture;
}

int focusFrameWidth(const QFont &font)
{
    // A font 24 pixels high gives 3; the floor of 2 holds for small ones.
    return std::max(2, int(std::lround(QFontMetricsF(font).height() / 8.0)));
}

void paintFocusFrame(QPainter &painter, const QRect &rect, const QColor &colour, int width)
{
    // The frame lies wholly within `rect`. The top and bottom bars take the full width and the
    // side bars fill the height between them, so the corners are painted once and a translucent
    // colour stays even.
    const QRect inner = rect.adjusted(width, width, -width, -width);
    painter.fillRect(QRect(rect.topLeft(), QSize(rect.width(), width)), colour);
    painter.fillRect(QRect(QPoint(rect.left(), inner.bottom() + 1), QSize(rect.width(), width)), colour);
    painter.fillRect(QRect(QPoint(rect.left(), inner.top()), QSize(width, inner.height())), colour);
    painter.fillRect(QRect(QPoint(inner.right() + 1, inner.top()), QSize(width, inner.height())), colour);
}
