/*
 * Draws the spectrum, its markers and the waterfall, and turns mouse and keys into changes of view
 * and markers. Setters store the new state, mark the cached layers it affects and ask for a frame.
 * A timer gathers such requests: onFrame lets prepareLayers renew the background and the waterfall
 * image, then updates the areas that changed. paintEvent copies the layers and draws traces and
 * markers over them. Input goes through changeView and changeMarkers, which emit a signal when
 * something really changed; m_drag carries a mouse gesture from press to release.
 */
#include "analyzer/AnalyzerPlot.h"

#include "analyzer/Measurements.h"
#include "analyzer/WaterfallTime.h"
#include "recordings/ReportText.h"
#include "recordings/Waterfall.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int LevelDefaultTop = -40, LevelDefaultBottom = -120;

// The widest label a waterfall's time axis needs: the time of day, the date and time when the
// recording spans days, or the pass number of a pass whose time is no date.
enum class TimeFormat { TimeOfDay, DateAndTime };

// A row without a clock shows its first pass, such as "#57". The clock's fields are padded to two
// digits, to match the patterns timeLabelWidth measures.
QString timeText(const Waterfall::Row &row, TimeFormat format)
{
    if (!row.firstClock)
        return QStringLiteral("#%1").arg(row.firstPosition);
    const WallClock &c = *row.firstClock;
    if (format == TimeFormat::DateAndTime)
        return QString::asprintf("%02d-%02d %02d:%02d", c.month, c.day, c.hour, c.minute);
    return QString::asprintf("%02d:%02d:%02d", c.hour, c.minute, c.second);
}

// Compares each row's date with the first one found and stops at the first that differs. Rows
// without a clock are skipped, and when none has one the time of day is taken.
TimeFormat timeFormatOf(const Waterfall *waterfall)
{
    if (!waterfall || waterfall->rowCount() == 0)
        return TimeFormat::TimeOfDay;
    std::optional<QDate> first;
    for (int r = 0; r < waterfall->rowCount(); ++r) {
        const auto &clock = waterfall->row(r).firstClock;
        if (!clock)
            continue;
        if (!first)
            first = clock->date();
        else if (clock->date() != *first)
            return TimeFormat::DateAndTime;
    }
    return TimeFormat::TimeOfDay;
}

// The pass number is measured with an 8 for each digit: a last position of 12345 is measured as
// "#88888". The width thus changes when the number gains a digit and not with each pass.
int timeLabelWidth(const QFontMetrics &metrics, const Waterfall *waterfall, TimeFormat format)
{
    int width = metrics.horizontalAdvance(format == TimeFormat::DateAndTime ? QStringLiteral("88-88 88:88")
                                                                            : QStringLiteral("88:88:88"));
    if (waterfall && waterfall->rowCount() > 0) {
        const qint64 last = waterfall->row(waterfall->rowCount() - 1).lastPosition;
        width =
            std::max(width, metrics.horizontalAdvance(
                                QLatin1Char('#') + QString(QString::number(last).size(), QLatin1Char('8'))));
    }
    return width;
}

}  // namespace

AnalyzerPlot::AnalyzerPlot(QWidget *parent) : QWidget(parent)
{
    m_scene.topDbm = LevelDefaultTop;
    m_scene.bottomDbm = LevelDefaultBottom;
    // Until setGroups is called, each group counts as selected and inside the limits.
    m_scene.groupSelected.fill(true);
    m_scene.groupInsideLimits.fill(true);
    m_scene.font = font();
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before a paint, so paintEvent has to cover each pixel of
    // its region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, &AnalyzerPlot::onFrame);
    // requestFrame measures from this timer, so it must run before the first change arrives.
    m_sinceFrame.start();
    m_waterfallGrowthTimer->setSingleShot(true);
    connect(m_waterfallGrowthTimer, &QTimer::timeout, this, &AnalyzerPlot::requestFrame);
    // Sets m_timeLabelWidth, which relayout needs to place the parts.
    updateTimeLabels();
    relayout();
}

QSize AnalyzerPlot::minimumSizeHint() const
{
    return PlotLayout::minimumSize(QFontMetrics(font()), m_timeLabelWidth);
}

QSize AnalyzerPlot::sizeHint() const
{
    return minimumSizeHint().expandedTo(QSize(900, 560));
}

// Stores new levels and repaints only around the steps that differ. Markers that track a level may
// move with them, which adds their old and new places and the readout to the area.
void AnalyzerPlot::setTraces(const AnalyzerTraces &traces)
{
    if (traces == m_traces)
        return;
    // The runs of steps whose levels changed: a reading moves the lines to its neighbours alone.
    std::vector<std::pair<int, int>> runs;
    for (int step = 0; step < Band::StepCount; ++step) {
        const size_t i = size_t(step);
        if (traces.last[i] == m_traces.last[i] && traces.peak[i] == m_traces.peak[i]
            && traces.average[i] == m_traces.average[i] && traces.min[i] == m_traces.min[i]
            && traces.reference[i] == m_traces.reference[i]
            && traces.referenceMax[i] == m_traces.referenceMax[i])
            continue;
        // Neighbouring steps are joined: changes at 4, 5, 6 and 9 give the runs {4,6} and {9,9}.
        if (!runs.empty() && runs.back().second == step - 1)
            runs.back().second = step;
        else
            runs.emplace_back(step, step);
    }
    // Stored before trackAndTell, which looks for levels in m_traces. The old levels are kept for
    // traceChangeArea, so that the lines drawn before are painted over as well.
    const AnalyzerTraces before = std::exchange(m_traces, traces);
    const Markers markersBefore = m_markers;
    const bool markersMoved = trackAndTell();
    // Only what changed is painted again: the lines between the old and the new levels, which
    // for a reading near the noise floor is a small part of the spectrum's height.
    QRegion dirty;
    bool readoutChanged = markersMoved;
    for (const auto &[first, last] : runs) {
        dirty += traceChangeArea(m_scene, before, m_traces, m_switches, first, last);
        for (const Marker &marker : m_markers.marker) {
            // A noise marker reads the steps around its own.
            const int reach = marker.noise ? NoiseMarkerHalfWidthSteps : 1;
            // With a reach of 1, a run from 4 to 6 touches markers at steps 3 to 7; a noise marker
            // is touched from further off.
            if (marker.on && marker.step >= first - reach && marker.step <= last + reach) {
                readoutChanged = true;
                dirty += markerArea(m_scene, marker.step);
            }
        }
    }
    // The old place has to be painted too, or the marker would be left standing there.
    if (markersMoved) {
        for (size_t i = 0; i < m_markers.marker.size(); ++i) {
            if (markersBefore.marker[i].on)
                dirty += markerArea(m_scene, markersBefore.marker[i].step);
            if (m_markers.marker[i].on)
                dirty += markerArea(m_scene, m_markers.marker[i].step);
        }
    }
    if (readoutChanged)
        dirty += markerReadoutArea(m_scene, m_markers);
    scheduleFrame(dirty);
}

void AnalyzerPlot::setTraceSwitches(const TraceSwitches &switches)
{
    if (switches == m_switches)
        return;
    // Of the switches only the difference is part of the scene and changes the background layer.
    // The others are used when the traces are drawn, so a repaint of the spectrum is enough for
    // them.
    if (switches.difference != m_scene.difference) {
        m_scene.difference = switches.difference;
        m_backgroundDirty = true;
    }
    m_switches = switches;
    scheduleFrame(m_backgroundDirty ? QRegion(rect()) : QRegion(m_scene.layout.spectrum));
}

void AnalyzerPlot::setChangeThreshold(double db)
{
    if (db == m_scene.changeThresholdDb)
        return;
    m_scene.changeThresholdDb = db;
    scheduleFrame(m_scene.layout.spectrum);
}

void AnalyzerPlot::setColours(const AnalyzerColours &colours)
{
    if (colours == m_scene.colours)
        return;
    m_scene.colours = colours;
    m_waterfallImage.setBackground(colours.background.rgb());
    m_backgroundDirty = m_waterfallDirty = true;
    scheduleFrame(rect());
}

// A top not above the bottom is ignored and the former range stays, which keeps the scale's height
// above zero.
void AnalyzerPlot::setLevelRange(int topDbm, int bottomDbm)
{
    if (topDbm <= bottomDbm || (topDbm == m_scene.topDbm && bottomDbm == m_scene.bottomDbm))
        return;
    m_scene.topDbm = topDbm;
    m_scene.bottomDbm = bottomDbm;
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

void AnalyzerPlot::setLevelOffset(double db)
{
    if (db == m_scene.levelOffsetDb)
        return;
    m_scene.levelOffsetDb = db;
    colourWaterfall();
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

void AnalyzerPlot::setNotes(const QStringList &notes)
{
    if (notes == m_scene.notes)
        return;
    m_scene.notes = notes;
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

void AnalyzerPlot::setWaterfallColours(int strongestDbm, int weakestDbm)
{
    if (strongestDbm <= weakestDbm
        || (strongestDbm == m_scene.waterfallTopDbm && weakestDbm == m_scene.waterfallBottomDbm))
        return;
    m_scene.waterfallTopDbm = strongestDbm;
    m_scene.waterfallBottomDbm = weakestDbm;
    colourWaterfall();
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

// The image holds measured levels: the range shown, less the offset.
void AnalyzerPlot::colourWaterfall()
{
    // For a shown range of -40 to -120 and an offset of 10 dB the image gets -50 to -130. The
    // range is in whole dB, so the offset is rounded: 2.4 counts as 2.
    const int offset = int(std::lround(m_scene.levelOffsetDb));
    m_waterfallImage.setColourRange(m_scene.waterfallTopDbm - offset, m_scene.waterfallBottomDbm - offset);
    m_waterfallDirty = true;
}

void AnalyzerPlot::setWaterfallMinutes(int minutes)
{
    if (minutes == m_waterfallMinutes)
        return;
    // m_waterfallAsked, set next, lets prepareLayers skip the wait it otherwise puts between whole
    // repaints of a growing waterfall.
    m_waterfallMinutes = minutes;
    // The user's own change is shown at once.
    m_waterfallAsked = true;
    waterfallChanged();
}

void AnalyzerPlot::setGroups(const GroupFlags &selected, const GroupFlags &insideLimits)
{
    if (selected == m_scene.groupSelected && insideLimits == m_scene.groupInsideLimits)
        return;
    m_scene.groupSelected = selected;
    m_scene.groupInsideLimits = insideLimits;
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

// Compares the levels per step and not the masks, so masks that give the same levels cause no
// repaint, whatever else differs in them.
void AnalyzerPlot::setMask(const std::optional<LimitMask> &mask)
{
    std::array<std::optional<double>, Band::StepCount> levels{};
    if (mask)
        for (int step = 0; step < Band::StepCount; ++step)
            levels[size_t(step)] = mask->stepLevel(step);
    if (levels == m_scene.maskDbm)
        return;
    m_scene.maskDbm = levels;
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

void AnalyzerPlot::setGroupsInAlarm(const GroupFlags &inAlarm)
{
    if (inAlarm == m_scene.groupInAlarm)
        return;
    m_scene.groupInAlarm = inAlarm;
    m_backgroundDirty = true;
    scheduleFrame(rect());
}

// The alarm marks are drawn over the waterfall image in paintEvent, so neither layer has to be
// made again.
void AnalyzerPlot::setAlarmSpans(const AlarmSpans &spans)
{
    if (spans.spans() == m_alarmSpans.spans())
        return;
    m_alarmSpans = spans;
    scheduleFrame(waterfallArea());
}

void AnalyzerPlot::setView(const FrequencyView &view)
{
    // Clamped before the comparison, so a request beyond the band's edge that ends at the present
    // view does nothing.
    const FrequencyView clamped = FrequencyView::clamped(view.startMHz, view.stopMHz);
    if (clamped == m_scene.view)
        return;
    m_scene.view = clamped;
    m_waterfallImage.setView(clamped);
    m_backgroundDirty = m_waterfallDirty = true;
    // Tracking depends on the view and comes after it is stored. This may emit markersChanged;
    // viewChanged is left to changeView.
    trackAndTell();
    scheduleFrame(rect());
}

// The view is compared after clamping, so panning on against the band's edge emits nothing.
void AnalyzerPlot::changeView(const FrequencyView &view)
{
    const FrequencyView before = m_scene.view;
    setView(view);
    if (!(m_scene.view == before))
        emit viewChanged(m_scene.view);
}

// Takes markers from outside, brings the selected index and the steps into range, as other code
// uses them as indices, and lets tracked markers find their level. Nothing is emitted, since the
// change came from the caller.
void AnalyzerPlot::setMarkers(const Markers &markers)
{
    Markers clean = markers;
    clean.selected = std::clamp(clean.selected, 0, Markers::Count - 1);
    for (Marker &marker : clean.marker)
        marker.step = std::clamp(marker.step, 0, Band::StepCount - 1);
    trackMarkers(clean, m_traces, m_scene.view);
    if (clean == m_markers)
        return;
    m_markers = clean;
    scheduleFrame(m_scene.layout.spectrum);
}

void AnalyzerPlot::selectMarker(int index)
{
    if (index < 0 || index >= Markers::Count)
        return;
    Markers markers = m_markers;
    markers.selected = index;
    changeMarkers(markers);
}

void AnalyzerPlot::placeSelectedMarker(int step)
{
    Markers markers = m_markers;
    placeMarker(markers, markers.selected, step);
    changeMarkers(markers);
}

// Callers edit a copy and pass it here, because the comparison with m_markers decides whether
// anything is told or painted.
void AnalyzerPlot::changeMarkers(const Markers &markers)
{
    if (markers == m_markers)
        return;
    m_markers = markers;
    // Runs before the signal, so that receivers get the steps the tracked markers end on.
    trackMarkers(m_markers, m_traces, m_scene.view);
    emit markersChanged(m_markers);
    scheduleFrame(m_scene.layout.spectrum);
}

// Tells of tracked markers that moved by themselves. setTraces uses the result to widen its
// repaint.
bool AnalyzerPlot::trackAndTell()
{
    if (!trackMarkers(m_markers, m_traces, m_scene.view))
        return false;
    emit markersChanged(m_markers);
    return true;
}

void AnalyzerPlot::setWaterfall(const Waterfall *waterfall)
{
    // Only the pointer is kept, so the waterfall has to live until another one or nullptr is set
    // here. When it gains rows, waterfallChanged has to be called.
    m_waterfall = waterfall;
    waterfallChanged();
}

void AnalyzerPlot::waterfallChanged()
{
    // The labels themselves are made with the frame, after the image.
    const int width = timeLabelWidth(QFontMetrics(font()), m_waterfall, timeFormatOf(m_waterfall));
    // A new label width shifts the other parts and changes the minimum size, so the layout is made
    // again and the parent layout is told. A row that leaves the width alone costs neither.
    if (width != m_timeLabelWidth) {
        m_timeLabelWidth = width;
        relayout();
        updateGeometry();
    }
    // The frame paints the rows the image gained, or all of it when it was painted afresh.
    m_waterfallDirty = true;
    requestFrame();
}

void AnalyzerPlot::setShownPass(qint64 pass)
{
    if (pass == m_shownPass)
        return;
    // The pass is marked over the image at paint time, so no layer is renewed; 0 marks none.
    m_shownPass = pass;
    scheduleFrame(waterfallArea());
}

void AnalyzerPlot::setNoteMarks(std::vector<NoteMark> marks)
{
    m_noteMarks = std::move(marks);
    scheduleFrame(waterfallArea());
}

// Places labels down the waterfall at least two text heights apart, each at the first line of a
// row. It reads the rows from the image, so it has to run after the image is updated.
void AnalyzerPlot::updateTimeLabels()
{
    const QFontMetrics metrics(font());
    const TimeFormat format = timeFormatOf(m_waterfall);
    m_timeLabelWidth = timeLabelWidth(metrics, m_waterfall, format);

    m_timeLabels.clear();
    const int height = m_waterfallImage.image().height();
    if (!m_waterfall || height <= 0)
        return;
    const int spacing = 2 * metrics.height();
    int lastLine = -spacing;
    for (int y = 0; y < height; y += std::max(1, metrics.height() / 2)) {
        const int row = m_waterfallImage.rowAtLine(y);
        if (row < 0)
            break;
        const int line = m_waterfallImage.linesOfRow(row).first;
        if (line - lastLine < spacing)
            continue;
        // Passes less than a second apart: one label for the second they share.
        QString text = timeText(m_waterfall->row(row), format);
        if (!m_timeLabels.empty() && m_timeLabels.back().text == text)
            continue;
        m_timeLabels.push_back({line, std::move(text)});
        lastLine = line;
    }
}

// Computes the layout first, as the waterfall image takes its size from it. Both layers are marked
// but no frame is asked for, so callers do that themselves; after the constructor the first paint
// makes the layers.
void AnalyzerPlot::relayout()
{
    m_scene.font = font();
    m_scene.layout = plotLayout(size(), QFontMetrics(font()), m_timeLabelWidth);
    m_waterfallImage.setSize(m_scene.layout.waterfall.size());
    m_backgroundDirty = m_waterfallDirty = true;
}

void AnalyzerPlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    scheduleFrame(rect());
}

void AnalyzerPlot::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The label width in the new font has to be known before relayout uses it.
        updateTimeLabels();
        relayout();
        updateGeometry();
        scheduleFrame(rect());
    }
}

// The image together with its time labels, since note and alarm marks, the shown pass and the
// labels are painted in one call.
QRect AnalyzerPlot::waterfallArea() const
{
    return m_scene.layout.waterfall.united(m_scene.layout.timeLabels);
}

QRect AnalyzerPlot::pickingArea() const
{
    const PlotLayout &layout = m_scene.layout;
    return QRect(layout.spectrum.topLeft(), QPoint(layout.spectrum.right(), layout.groupStrip.bottom()));
}

void AnalyzerPlot::scheduleFrame(const QRegion &area)
{
    // paintEvent hands in whatever its own paint did not cover; without this test a paint with
    // nothing left over would still start a frame.
    if (area.isEmpty())
        return;
    m_dirtyRegion += area;
    requestFrame();
}

// While the timer runs, further changes join the frame already due. If FrameMs were 16 and 10 ms
// had passed since the last frame, the wait would be 6 ms; after 16 or more it is 0.
void AnalyzerPlot::requestFrame()
{
    if (m_frameTimer->isActive())
        return;
    // The first change after a quiet spell is shown at once, later ones wait for the frame.
    m_frameTimer->start(int(std::max<qint64>(0, FrameMs - m_sinceFrame.elapsed())));
}

// Runs a frame that is already due without going back to the event loop; one whose wait is not
// over is left to the timer. Stopping the timer first keeps the same frame from running twice.
void AnalyzerPlot::flushFrame()
{
    if (m_frameTimer->isActive() && m_frameTimer->remainingTime() == 0) {
        m_frameTimer->stop();
        onFrame();
    }
}

void AnalyzerPlot::onFrame()
{
    // Frames are paced from their starts: at most one a display frame, work included.
    m_sinceFrame.restart();
    // Only what changed is painted again: new traces leave the waterfall alone, a new pass
    // paints its own row.
    const QRegion dirty = m_dirtyRegion + prepareLayers();
    // Emptied as soon as it is taken, so changes from here on belong to the next frame.
    m_dirtyRegion = QRegion();
    // The changes to the spectrum are painted as one rectangle: each part painted on its own
    // costs more than the pixels between them.
    const QRegion spectrum = dirty.intersected(pickingArea());
    update(dirty.subtracted(spectrum) + spectrum.boundingRect());
}

// Renews the layers that are marked and returns the area to paint for it. Both onFrame and
// paintEvent call it, so a paint that comes before its frame finds a background of the right size.
QRegion AnalyzerPlot::prepareLayers()
{
    QRegion changed;
    const int firstRow = m_waterfall ? firstRowWithin(*m_waterfall, m_waterfallMinutes) : 0;
    // A growing waterfall that would need its whole image painted waits until WaterfallGrowthMs
    // after the last such paint. m_waterfallDirty stays set meanwhile, and the growth timer asks
    // for the frame that does the work. A user's change, the first paint, or growth that needs no
    // whole repaint does not wait.
    if (m_waterfallDirty && !m_waterfallAsked && m_waterfallImage.growthRepaintsWhole(m_waterfall, firstRow)
        && m_sinceWaterfallRepaint.isValid() && m_sinceWaterfallRepaint.elapsed() < WaterfallGrowthMs) {
        if (!m_waterfallGrowthTimer->isActive())
            m_waterfallGrowthTimer->start(int(WaterfallGrowthMs - m_sinceWaterfallRepaint.elapsed()));
    } else if (m_waterfallDirty) {
        m_waterfallDirty = m_waterfallAsked = false;
        // Kept for the comparison below, as updateTimeLabels replaces the list. That call follows
        // the image's update because labels are placed by the image's rows.
        const std::vector<TimeLabel> labels = m_timeLabels;
        m_waterfallImage.update(m_waterfall, firstRow);
        updateTimeLabels();
        // A partial change is given in lines from the image's top: 200 to 203 becomes a strip 4
        // lines high, 200 below the waterfall's top edge.
        const WaterfallImage::Change &change = m_waterfallImage.lastChange();
        const QRect &area = m_scene.layout.waterfall;
        if (change.whole) {
            changed += waterfallArea();
            // Only a whole repaint starts the wait again; added rows leave it running.
            m_sinceWaterfallRepaint.start();
        } else if (change.first <= change.last)
            changed +=
                QRect(area.left(), area.top() + change.first, area.width(), change.last - change.first + 1);
        if (labels != m_timeLabels)
            changed += m_scene.layout.timeLabels;
    }
    if (!m_backgroundDirty)
        return changed;
    m_backgroundDirty = false;
    const qreal ratio = devicePixelRatioF();
    // The layer is kept in device pixels: 900 by 560 at a ratio of 1.5 makes an image of 1350 by
    // 840. It is allocated again only when that size changes.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_background.size() != pixels)
        m_background = QImage(pixels, QImage::Format_RGB32);
    // Set before the painter is opened, so that the painting code can use the widget's own
    // coordinates.
    m_background.setDevicePixelRatio(ratio);
    QPainter painter(&m_background);
    paintBackgroundLayer(painter, m_scene);
    return rect();
}

void AnalyzerPlot::paintEvent(QPaintEvent *event)
{
    // A paint before the frame (the window shown, uncovered) finds layers to make; what they
    // change beyond this paint is painted by the next frame.
    scheduleFrame(prepareLayers() - event->region());
    ++m_framesPainted;
    QPainter painter(this);
    const qreal ratio = m_background.devicePixelRatio();
    const QRect &spectrum = m_scene.layout.spectrum;
    const QRect &waterfall = m_scene.layout.waterfall;
    // The waterfall's image covers its area: the background beneath it is left out.
    const bool imageCovers = m_waterfallImage.image().size() == waterfall.size();
    // Two lines of -1 mean that there is no pass to mark, which is also the case for one the
    // waterfall does not hold.
    std::pair<int, int> shownLines{-1, -1};
    if (m_waterfall && m_shownPass > 0) {
        const int row = m_waterfall->rowOfPosition(m_shownPass);
        if (row >= 0)
            shownLines = m_waterfallImage.linesOfRow(row);
    }
    std::vector<WaterfallNote> notes;
    for (const NoteMark &mark : m_noteMarks) {
        const int row = m_waterfall ? m_waterfall->rowOfPosition(mark.pass) : -1;
        const std::pair<int, int> lines = row >= 0 ? m_waterfallImage.linesOfRow(row) : std::pair{-1, -1};
        if (lines.first >= 0 && lines.second < waterfall.height())
            notes.push_back({(lines.first + lines.second) / 2, mark.label});
    }
    std::vector<std::pair<int, int>> alarmLines;
    if (m_waterfall && !m_alarmSpans.spans().empty()) {
        // The image can lag behind the waterfall while a repaint is held back, so the loop goes by
        // the image's rows and also stops at the waterfall's last one.
        const int end =
            std::min(m_waterfallImage.firstRow() + m_waterfallImage.rowCount(), m_waterfall->rowCount());
        for (int row = m_waterfallImage.firstRow(); row < end; ++row) {
            const Waterfall::Row &shown = m_waterfall->row(row);
            // A row can hold several passes; one of them in alarm marks the row.
            if (m_alarmSpans.anyInAlarm(shown.firstPosition, shown.lastPosition))
                alarmLines.push_back(m_waterfallImage.linesOfRow(row));
        }
    }
    QRegion markerParts = markerReadoutArea(m_scene, m_markers);
    for (const Marker &marker : m_markers.marker)
        if (marker.on && !offScreen(marker, m_scene.view))
            markerParts += markerArea(m_scene, marker.step);
    // One part of what changed at a time: painting within a rectangle is many times quicker than
    // within a region of several.
    for (const QRect &part : event->region()) {
        painter.setClipRect(part);
        const QRegion backdrop = imageCovers ? QRegion(part) - waterfall : QRegion(part);
        // The source rectangle is in image pixels: at a ratio of 1.5 a piece at x 10 and 20 wide
        // is read from 15, 30 wide.
        for (const QRect &piece : backdrop)
            painter.drawImage(piece, m_background,
                              QRectF(piece.topLeft() * ratio, QSizeF(piece.size()) * ratio).toAlignedRect());
        if (part.intersects(waterfallArea()))
            paintWaterfall(painter, m_scene, m_waterfallImage.image(), m_timeLabels, shownLines, notes,
                           alarmLines);
        if (!part.intersects(pickingArea()))
            continue;
        // The steps beneath this part, widened so that lines to neighbours just outside it are
        // drawn too: with the calls below, steps 100 to 120 become 98 to 122.
        const std::pair<int, int> steps{stepAtX(std::max(part.left(), spectrum.left())) - 1,
                                        stepAtX(std::min(part.right(), spectrum.right())) + 1};
        paintTraces(painter, m_scene, m_traces, m_switches,
                    {std::min(steps.first, steps.second) - 1, std::max(steps.first, steps.second) + 1});
        if (markerParts.intersects(part) || m_drag != Drag::None)
            paintMarkers(painter, m_scene, m_markers, m_traces);
        if (m_drag == Drag::Range)
            paintPickedRange(painter, m_scene, m_pressPosition.x(), m_rangeEnd);
    }
    if (hasFocus() && event->region().intersects(focusFrameArea())) {
        // The clip is still the last part's rectangle and would cut the frame off. It is drawn
        // last so that it lies over everything else.
        painter.setClipping(false);
        paintFocusFrame(painter, rect(), palette().color(QPalette::Highlight), focusFrameWidth(font()));
    }
}

// The width less 1 is the distance from the first pixel to the last: 801 pixels run from 0 to 800.
int AnalyzerPlot::stepAtX(double x) const
{
    const QRect &spectrum = m_scene.layout.spectrum;
    return Zoom::stepAtPixel(m_scene.view, spectrum.width() - 1, x - spectrum.left());
}

// Gives the first pass of the row under the pointer, or 0 when there is none; the press handler
// takes 0 as nothing to ask for.
qint64 AnalyzerPlot::passAtY(int y) const
{
    if (!m_waterfall)
        return 0;
    const int row = m_waterfallImage.rowAtLine(y - m_scene.layout.waterfall.top());
    return row >= 0 && row < m_waterfall->rowCount() ? m_waterfall->row(row).firstPosition : 0;
}

// Returns the nearest visible marker within reach, or -1. The reach is a third of the text height
// but at least 4 pixels, so 5 for a height of 15. Starting from reach + 1 lets a distance equal to
// the reach count, and of two markers equally near the lower index wins.
int AnalyzerPlot::markerNear(double x) const
{
    const double reach = std::max(4, QFontMetrics(font()).height() / 3);
    int best = -1;
    double bestDistance = reach + 1;
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = m_markers.marker[size_t(i)];
        if (!marker.on || offScreen(marker, m_scene.view))
            continue;
        const double distance = std::abs(m_scene.xOfStep(marker.step) - x);
        if (distance <= reach && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Looks at x alone, so the wheel zooms over the waterfall as well; callers that care about the
// height test y themselves.
bool AnalyzerPlot::inFrequencyRange(const QPoint &position) const
{
    const QRect &spectrum = m_scene.layout.spectrum;
    return position.x() >= spectrum.left() && position.x() <= spectrum.right();
}

// Decides what the press may become. Near a marker it drags that marker; elsewhere in the spectrum
// it stays pending until a move makes it a pan or a release places a marker; below the spectrum,
// down to the group strip, it picks a range. A click in the waterfall asks for its pass at once
// and starts no drag.
void AnalyzerPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    const PlotLayout &layout = m_scene.layout;
    m_pressPosition = position;
    m_pressView = m_scene.view;
    // Qt delivers the second press of a double click to mouseDoubleClickEvent, so this still holds
    // the markers from before the first click by then.
    m_markersBeforePress = m_markers;
    m_drag = Drag::None;
    if (layout.spectrum.contains(position)) {
        m_dragMarker = markerNear(position.x());
        if (m_dragMarker >= 0) {
            m_drag = Drag::Marker;
            Markers markers = m_markers;
            markers.selected = m_dragMarker;
            changeMarkers(markers);
        } else {
            m_drag = Drag::Pending;
        }
    } else if (inFrequencyRange(position) && position.y() > layout.spectrum.bottom()
               && position.y() <= layout.groupStrip.bottom()) {
        m_drag = Drag::Range;
        m_rangeEnd = position.x();
        scheduleFrame(pickingArea());
    } else if (layout.waterfall.contains(position)) {
        if (const qint64 pass = passAtY(position.y()))
            emit passRequested(pass);
    }
}

void AnalyzerPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    switch (m_drag) {
    case Drag::Pending:
        // A smaller movement leaves the press pending, so a slight shake of the hand still places
        // a marker on release.
        if ((position - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            break;
        m_drag = Drag::Pan;
        [[fallthrough]];
    case Drag::Pan:
        // Counted from the view and the position at the press, not from the last move, so rounding
        // does not add up during a long drag.
        changeView(Zoom::panned(m_pressView, m_scene.layout.spectrum.width() - 1,
                                position.x() - m_pressPosition.x()));
        break;
    case Drag::Marker: {
        Markers markers = m_markers;
        placeMarker(markers, m_dragMarker, stepAtX(position.x()));
        changeMarkers(markers);
        break;
    }
    case Drag::Range:
        m_rangeEnd =
            std::clamp(position.x(), m_scene.layout.spectrum.left(), m_scene.layout.spectrum.right());
        scheduleFrame(pickingArea());
        break;
    case Drag::None: break;
    }
}

void AnalyzerPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    // Reset before anything is changed, so that receivers of the signals below and the next paint
    // find no drag going on.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const PlotLayout &layout = m_scene.layout;
    if (drag == Drag::Pending) {
        Markers markers = m_markers;
        placeMarker(markers, markers.selected, stepAtX(position.x()));
        changeMarkers(markers);
    } else if (drag == Drag::Range) {
        const int width = layout.spectrum.width() - 1;
        // A shorter drag counts as a click, which in the group strip shows the group under the
        // pointer and elsewhere does nothing.
        if (std::abs(m_rangeEnd - m_pressPosition.x()) >= QApplication::startDragDistance()) {
            changeView(Zoom::pickedRange(m_scene.view, width, m_pressPosition.x() - layout.spectrum.left(),
                                         m_rangeEnd - layout.spectrum.left()));
        } else if (layout.groupStrip.contains(position)) {
            const auto &group = Band::ChannelGroups[size_t(Band::groupOfStep(stepAtX(position.x())))];
            // StepTenths counts tenths of a MHz, so a value of 10 would give 0.5 MHz. Half a step
            // on either side leaves room for the group's outer steps.
            const double halfStep = Band::StepTenths / 20.0;
            changeView(FrequencyView::clamped(Zoom::stepMHz(group.firstStep) - halfStep,
                                              Zoom::stepMHz(group.lastStep()) + halfStep));
        }
        // Takes the picked range off the screen even when the view did not change.
        scheduleFrame(pickingArea());
    }
}

void AnalyzerPlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    const PlotLayout &layout = m_scene.layout;
    if (!inFrequencyRange(position) || position.y() > layout.groupStrip.bottom())
        return;
    // The first click of the two placed a marker; the double click only shows the band.
    changeMarkers(m_markersBeforePress);
    // The release that ends the double click then finds no pending press and places no marker.
    m_drag = Drag::None;
    changeView(FrequencyView::fullBand());
}

void AnalyzerPlot::wheelEvent(QWheelEvent *event)
{
    const QPoint position = event->position().toPoint();
    // A turn reported only on the sideways axis zooms as well.
    const int angle = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (!inFrequencyRange(position) || angle == 0) {
        // An ignored event is passed on to the parent, which may scroll with it.
        event->ignore();
        return;
    }
    const QRect &spectrum = m_scene.layout.spectrum;
    changeView(Zoom::wheelZoomed(m_scene.view, spectrum.width() - 1, position.x() - spectrum.left(), angle));
    event->accept();
}

// The arrows move the selected marker in a copy and go on to changeMarkers at the end. Keys that
// change the view, and those left to QWidget, return before it.
void AnalyzerPlot::keyPressEvent(QKeyEvent *event)
{
    Markers markers = m_markers;
    const int steps = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left: moveMarker(markers, markers.selected, -steps); break;
    case Qt::Key_Right: moveMarker(markers, markers.selected, steps); break;
    case Qt::Key_Plus:
    // 0.5 halves the span about its centre and 2.0 doubles it, so the two undo each other unless
    // the band's edges clamp the view.
    case Qt::Key_Equal: changeView(Zoom::zoomedAbout(m_scene.view, m_scene.view.centreMHz(), 0.5)); return;
    case Qt::Key_Minus: changeView(Zoom::zoomedAbout(m_scene.view, m_scene.view.centreMHz(), 2.0)); return;
    case Qt::Key_Home: changeView(FrequencyView::fullBand()); return;
    default: QWidget::keyPressEvent(event); return;
    }
    changeMarkers(markers);
}

void AnalyzerPlot::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    scheduleFrame(focusFrameArea());
}

void AnalyzerPlot::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    scheduleFrame(focusFrameArea());
}

// The ring between the widget's edge and the inner rectangle, so a change of focus repaints only
// that.
QRegion AnalyzerPlot::focusFrameArea() const
{
    const int width = focusFrameWidth(font());
    return QRegion(rect()) - rect().adjusted(width, width, -width, -width);
}

void AnalyzerPlot::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_scene.layout.spectrum.contains(event->pos()))
        return;
    // Taken now, because the pointer is over the menu by the time an entry is chosen.
    const int step = stepAtX(event->pos().x());
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < Markers::Count; ++i) {
        menu->addAction(tr("Marker %1 Here").arg(i + 1), this, [this, i, step] {
            // Copied when the entry is chosen and not when the menu opens, so that markers which
            // moved meanwhile keep their new steps.
            Markers markers = m_markers;
            placeMarker(markers, i, step);
            markers.selected = i;
            changeMarkers(markers);
        });
    }
    menu->addSeparator();
    // Fixed when the menu opens, since the entries below name this marker's number; a later
    // selection must not make them act on another.
    const int selected = m_markers.selected;
    auto track = [this, selected](MarkerTracking tracking) {
        Markers markers = m_markers;
        // Tracking also switches the marker on, as its new step would otherwise not be seen.
        markers.marker[size_t(selected)].on = true;
        markers.marker[size_t(selected)].tracking = tracking;
        changeMarkers(markers);
    };
    menu->addAction(tr("Marker %1 Tracks the Strongest Last Level").arg(selected + 1), this,
                    [track] { track(MarkerTracking::StrongestLast); });
    menu->addAction(tr("Marker %1 Tracks the Strongest Peak").arg(selected + 1), this,
                    [track] { track(MarkerTracking::StrongestPeak); });
    menu->addAction(tr("All Markers Off"), this, [this] {
        Markers markers = m_markers;
        for (Marker &marker : markers.marker)
            marker.on = false;
        changeMarkers(markers);
    });
    menu->addSeparator();
    menu->addAction(tr("Full Band"), this, [this] { changeView(FrequencyView::fullBand()); });
    // popup() returns at once, so frames go on while the menu is open; the menu deletes itself
    // when it closes.
    menu->popup(event->globalPos());
}
