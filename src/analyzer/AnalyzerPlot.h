#pragma once

#include "alarms/LimitMask.h"
#include "analyzer/AlarmSpans.h"
#include "analyzer/ChannelAdvice.h"
#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/PlotPainter.h"
#include "analyzer/Traces.h"
#include "analyzer/WaterfallImage.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class Waterfall;

// The analyzer's spectrum and waterfall in one painted widget, fed only through its setters.
// Painting composes layers: the background, grid and axes (kept, and made again only when the
// view, the size, the colours, the level range or the groups change), the waterfall (a kept
// image that a new pass adds one row to), then the traces and the markers on top. Changes are
// gathered and painted at most once per display frame.
//
// The mouse: the wheel zooms about the pointer, a drag along the frequency axis picks a range,
// a drag in the spectrum pans, a double click shows the whole band, a click places the selected
// marker and a drag moves the marker under the pointer; a click on the group strip shows that
// group, a click on the waterfall asks for the row's first pass. The keys, while it has the
// focus (shown by a frame): Left and Right move the selected marker a step (with Shift ten), +
// and - zoom, Home shows the whole band.
class AnalyzerPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int FrameMs = 16;
    // A new row of the waterfall moves every row and repaints its whole area: during a scan
    // that brings passes faster than this, the rows gained are shown together at most this often.
    static constexpr int WaterfallGrowthMs = 1000;

    explicit AnalyzerPlot(QWidget *parent = nullptr);

    void setTraces(const AnalyzerTraces &traces);
    const AnalyzerTraces &traces() const { return m_traces; }
    void setTraceSwitches(const TraceSwitches &switches);
    const TraceSwitches &traceSwitches() const { return m_switches; }
    void setColours(const AnalyzerColours &colours);
    // The rise above the reference the difference view marks.
    void setChangeThreshold(double db);
    // The range as shown, the offset included; the offset is added to every level drawn.
    void setLevelRange(int topDbm, int bottomDbm);
    void setLevelOffset(double db);
    // What the spectrum says at its top left (the offset, the traces' modes).
    void setNotes(const QStringList &notes);
    void setGroups(const GroupFlags &selected, const GroupFlags &insideLimits);
    // The limit mask drawn on the spectrum (nullopt: none), the groups in alarm at the pass
    // shown, and the alarms whose rows the waterfall marks.
    void setMask(const std::optional<LimitMask> &mask);
    void setGroupsInAlarm(const GroupFlags &inAlarm);
    void setAlarmSpans(const AlarmSpans &spans);

    void setView(const FrequencyView &view);
    const FrequencyView &view() const { return m_scene.view; }
    void setMarkers(const Markers &markers);
    const Markers &markers() const { return m_markers; }
    // The user chose marker `index` (0-3) for the keys and clicks to move.
    void selectMarker(int index);
    // The user put the selected marker at a step.
    void placeSelectedMarker(int step);

    // The waterfall to show, or nullptr; it must outlive its use here. Tell the plot when it
    // took passes.
    void setWaterfall(const Waterfall *waterfall);
    void waterfallChanged();
    // The pass whose row is marked; 0 marks none.
    void setShownPass(qint64 pass);
    // The levels of the waterfall's brightest and darkest colours, as shown (the offset included).
    void setWaterfallColours(int strongestDbm, int weakestDbm);
    // Only the rows of the last `minutes` of the waterfall; 0 shows all.
    void setWaterfallMinutes(int minutes);
    // The notes marked on the waterfall at their passes.
    struct NoteMark {
        qint64 pass = 0;
        QString label;
    };
    void setNoteMarks(std::vector<NoteMark> marks);
    const std::vector<NoteMark> &noteMarks() const { return m_noteMarks; }

    const PlotScene &scene() const { return m_scene; }
    const WaterfallImage &waterfallImage() const { return m_waterfallImage; }
    const std::vector<TimeLabel> &timeLabels() const { return m_timeLabels; }
    // The step under a widget x, and the first pass of the waterfall row under a widget y (0: none).
    int stepAtX(double x) const;
    qint64 passAtY(int y) const;
    qint64 framesPainted() const { return m_framesPainted; }
    // A frame that is due now is made at once, so that the window paints it together with what
    // else it changes now.
    void flushFrame();
    bool framePending() const { return m_frameTimer->isActive(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void viewChanged(const FrequencyView &view);
    // The user or a tracking marker moved the markers.
    void markersChanged(const Markers &markers);
    void passRequested(qint64 pass);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Drag { None, Pending, Pan, Marker, Range };

    void scheduleFrame(const QRegion &area);
    void requestFrame();
    QRect waterfallArea() const;
    QRect pickingArea() const;
    QRegion focusFrameArea() const;
    void onFrame();
    // Brings the kept layers up to date; returns what they changed.
    QRegion prepareLayers();
    void relayout();
    void colourWaterfall();
    void changeView(const FrequencyView &view);
    void changeMarkers(const Markers &markers);
    bool trackAndTell();
    void updateTimeLabels();
    int markerNear(double x) const;
    bool inFrequencyRange(const QPoint &position) const;

    PlotScene m_scene;
    AnalyzerTraces m_traces;
    TraceSwitches m_switches;
    Markers m_markers;
    const Waterfall *m_waterfall = nullptr;
    std::vector<NoteMark> m_noteMarks;
    WaterfallImage m_waterfallImage;
    AlarmSpans m_alarmSpans;
    std::vector<TimeLabel> m_timeLabels;
    int m_timeLabelWidth = 0;
    qint64 m_shownPass = 0;
    int m_waterfallMinutes = 0;
    bool m_waterfallAsked = false;  // the next change of the waterfall is the user's

    QImage m_background;
    bool m_backgroundDirty = true;
    bool m_waterfallDirty = true;
    QRegion m_dirtyRegion;
    QTimer *m_frameTimer = new QTimer(this);
    QElapsedTimer m_sinceFrame;
    QTimer *m_waterfallGrowthTimer = new QTimer(this);
    QElapsedTimer m_sinceWaterfallRepaint;
    qint64 m_framesPainted = 0;

    Drag m_drag = Drag::None;
    QPoint m_pressPosition;
    FrequencyView m_pressView;
    Markers m_markersBeforePress;
    int m_dragMarker = -1;
    int m_rangeEnd = 0;
};
