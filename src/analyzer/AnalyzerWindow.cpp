/*
 * Builds the analyzer window and keeps its plot and tabbed panels in step with an AnalyzerSource
 * and with the analysis of the open recording, which a RecordingFollower reads. Readings, passes
 * and display changes arrive as signals; they update the window's own traces (minimum, peak hold,
 * average) and ask for a refresh, which two single-shot timers pace, one for the plot and one for
 * the tables. refreshPlot gathers the traces and hands them to the plot, and the tables are then
 * worked out from what the plot holds. The plot keeps the view, markers and trace switches, so
 * other methods read them there. The analysis is shared, and the plot holds a bare pointer into
 * its waterfall, which must be replaced before the analysis is released.
 */
#include "analyzer/AnalyzerWindow.h"

#include "analyzer/AlarmPanel.h"
#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerSource.h"
#include "analyzer/ChangeList.h"
#include "analyzer/ChannelGroupPanel.h"
#include "analyzer/ElidedLabel.h"
#include "analyzer/MarkerPanel.h"
#include "analyzer/Measurements.h"
#include "analyzer/NotesPanel.h"
#include "analyzer/PeakPanel.h"
#include "analyzer/PictureCaption.h"
#include "analyzer/PlotPainter.h"
#include "analyzer/PowerPanel.h"
#include "analyzer/ReferencePanel.h"
#include "analyzer/TracesPanel.h"
#include "analyzer/WaterfallPanel.h"
#include "analyzer/WindowPlacement.h"
#include "recordings/ReportText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Where a stored geometry goes: as it is when some of it lies on a screen; else, as the screens
// are not those it was kept on, onto the primary screen.
QRect onAScreen(const QRect &geometry)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Any overlap counts, even a strip at the edge, so a window the user left partly off a screen
    // comes back as it was.
    for (const QScreen *screen : screens)
        if (screen->availableGeometry().intersects(geometry))
            return geometry;
    // With no screen, primaryScreen() gives null and could not be asked for its area.
    if (screens.isEmpty())
        return geometry;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A size larger than the primary screen's free area is cut to it; a smaller one is kept,
    // placed at the top left corner.
    return QRect(available.topLeft(), geometry.size().boundedTo(available.size()));
}

// Packs a reading into one hash key: the level in the low 8 bits, the step in the next 8, the pass
// above them. Pass 3, step 10, level 85 gives 3 * 65536 + 10 * 256 + 85 = 199253. A step must stay
// below 256, or it would run into the pass and two readings could share a key.
quint64 readingKey(qint64 pass, int step, uint8_t level)
{
    return (quint64(pass) << 16) | (quint64(step) << 8) | level;
}

}  // namespace

// The plot and panels are made without a parent and get one when buildControls puts them into the
// layout. After that come the connections, and only then the first fill, so that a signal caused
// by the fill finds its receiver.
AnalyzerWindow::AnalyzerWindow(AnalyzerSource *source, QWidget *parent)
    : QWidget(parent, Qt::Window), m_source(source), m_plot(new AnalyzerPlot), m_markerPanel(new MarkerPanel),
      m_peakPanel(new PeakPanel), m_groupPanel(new ChannelGroupPanel), m_alarmPanel(new AlarmPanel),
      m_tracesPanel(new TracesPanel), m_powerPanel(new PowerPanel), m_referencePanel(new ReferencePanel),
      m_waterfallPanel(new WaterfallPanel), m_notesPanel(new NotesPanel)
{
    setObjectName(QStringLiteral("frmAnalyzer"));
    setWindowTitle(QStringLiteral("SpectrumScope Analyzer"));
    m_plot->setObjectName(QStringLiteral("picAnalyzerPlot"));
    buildControls();

    // Each start gives one refresh. The refresh functions also stop their own timer, so a direct
    // call takes the place of the one that was waiting.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &AnalyzerWindow::refreshPlot);
    m_tableTimer->setSingleShot(true);
    connect(m_tableTimer, &QTimer::timeout, this, &AnalyzerWindow::refreshTables);
    // Both clocks must run from the start, because refreshWithin and scheduleTables work out their
    // waiting time from elapsed().
    m_sinceRefresh.start();
    m_sinceTables.start();

    connect(m_plot, &AnalyzerPlot::passRequested, this, &AnalyzerWindow::passRequested);
    // The typed range mirrors the view and follows at once; the tables depend on the steps in view
    // but can wait for their own pace.
    connect(m_plot, &AnalyzerPlot::viewChanged, this, [this] {
        refreshRangeEntry();
        scheduleTables();
    });
    connect(m_plot, &AnalyzerPlot::markersChanged, this, &AnalyzerWindow::scheduleTables);
    connect(m_markerPanel, &MarkerPanel::peakSearched, this, &AnalyzerWindow::moveMarkerToPeak);
    // The plot owns the markers, so an edit in the table goes there first and the table is then
    // filled again from the plot. It is done at once, as the user is waiting for the answer to an
    // edit.
    connect(m_markerPanel, &MarkerPanel::markersEdited, this, [this](const Markers &markers) {
        m_plot->setMarkers(markers);
        refreshTables();
    });
    // The flag has to be set before the call: refreshTables passes over the peak table while it is
    // not stale.
    const auto peaksAskedAnew = [this] {
        m_peaksStale = true;
        refreshTables();
    };
    connect(m_peakPanel, &PeakPanel::traceChoiceChanged, this, peaksAskedAnew);
    connect(m_peakPanel, &PeakPanel::criteriaChanged, this, peaksAskedAnew);
    connect(m_groupPanel, &ChannelGroupPanel::thresholdChanged, this, &AnalyzerWindow::refreshAdvice);
    connect(m_tracesPanel, &TracesPanel::levelAxisChanged, this, &AnalyzerWindow::applyLevelAxis);
    connect(m_waterfallPanel, &WaterfallPanel::coloursChanged, this, &AnalyzerWindow::applyWaterfall);
    connect(m_waterfallPanel, &WaterfallPanel::minutesChanged, this, &AnalyzerWindow::applyWaterfall);
    // The offset enters nearly everything shown as dBm: the plot, the axis limits, the note on the
    // plot, the peak rows and the threshold of the channel advice. Each is redone here; a new user
    // of the offset belongs in this list too.
    connect(m_tracesPanel, &TracesPanel::levelOffsetChanged, this, [this] {
        m_plot->setLevelOffset(m_tracesPanel->levelOffsetDb());
        applyLevelAxis();
        showNotes();
        m_peaksStale = true;
        refreshTables();
        refreshAdvice();
    });
    // A new mode starts afresh.
    connect(m_tracesPanel, &TracesPanel::peakModeChanged, this, [this] {
        // The clock is invalidated along with the held levels, so the first frame in the new mode
        // counts 0 seconds of decay and not the time since the old mode's last frame.
        m_peakHold.setMode(m_tracesPanel->peakMode());
        m_peakHold.reset();
        m_sinceHold.invalidate();
        showNotes();
        scheduleRefresh();
    });
    connect(m_tracesPanel, &TracesPanel::averageModeChanged, this, [this] {
        m_averageTrace.setMode(m_tracesPanel->averageMode());
        showNotes();
        scheduleRefresh();
    });
    connect(m_tracesPanel, &TracesPanel::copyAsked, this, [this] {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(traceCsv(shownTraceTable())));
    });
    connect(m_tracesPanel, &TracesPanel::saveAsked, this, &AnalyzerWindow::chooseTracesPath);
    connect(m_referencePanel, &ReferencePanel::loadAsked, this, &AnalyzerWindow::chooseReference);
    connect(m_referencePanel, &ReferencePanel::forgetAsked, this, [this] {
        // With the reference gone, applyReferenceView switches both of its traces off and gives
        // the axis back to dBm.
        m_reference.reset();
        m_referencePanel->showState(tr("No reference: load a saved recording to compare with."), false);
        applyReferenceView();
    });
    connect(m_referencePanel, &ReferencePanel::viewChanged, this, &AnalyzerWindow::applyReferenceView);
    // The threshold also goes into the range of the difference view. That range is worked out in
    // refreshTables, by updateAutoRange, which applies the axis once more if it changed.
    connect(m_referencePanel, &ReferencePanel::thresholdChanged, this, [this] {
        m_plot->setChangeThreshold(m_referencePanel->thresholdDb());
        applyLevelAxis();
        refreshTables();
    });
    connect(&m_referenceLoader, &ReferenceLoader::loaded, this, &AnalyzerWindow::onReferenceLoaded);
    connect(&m_follower, &RecordingFollower::analysisChanged, this, &AnalyzerWindow::onAnalysisChanged);

    connectSource();
    connectRecordingNotes();
    connectAlarms();
    applyDisplay();
    refreshRangeEntry();
    // Opened after the follower's signals are connected, so that the first analysis is not lost.
    m_follower.open(m_source->recordingPath());
    m_plot->setShownPass(m_source->shownPass());
    refreshPlot();
    refreshTables();
    showNotes();
    // Comes last because sizeHint counts the controls and their filled texts; 1000 by 760 is the
    // least the window starts with.
    resize(sizeHint().expandedTo(QSize(1000, 760)));
}

// C++ destroys the members, m_analysis among them, before the QWidget base deletes the child
// widgets, so without this the plot would outlive the waterfall it points to.
AnalyzerWindow::~AnalyzerWindow()
{
    // The plot points into the analysis: let go of it first.
    m_plot->setWaterfall(nullptr);
}

// Makes the controls, lays them out, copies the plot's trace switches into the check boxes and
// connects them. It must run before the rest of the constructor, whose refreshes write into the
// labels and fields made here.
void AnalyzerWindow::buildControls()
{
    m_showLastBox = new QCheckBox(tr("Last"));
    m_showPeakBox = new QCheckBox(tr("Peak"));
    m_showAverageBox = new QCheckBox(tr("Average"));
    m_showMinBox = new QCheckBox(tr("Min"));
    m_resetMinButton = new QPushButton(tr("Reset Min"));
    m_fullBandButton = new QPushButton(tr("Full band"));
    m_savePictureButton = new QPushButton(tr("Save Picture..."));
    m_copyPictureButton = new QPushButton(tr("Copy"));
    m_rangeModeChoice = new QComboBox;
    m_rangeFirstEdit = new QLineEdit;
    m_rangeSecondEdit = new QLineEdit;
    m_rangeFirstLabel = new QLabel;
    m_rangeSecondLabel = new QLabel;
    m_applyRangeButton = new QPushButton(tr("Show"));
    m_rangeError = new ElidedLabel;
    m_statusLabel = new ElidedLabel;
    m_showLastBox->setObjectName(QStringLiteral("chkShowLast"));
    m_showPeakBox->setObjectName(QStringLiteral("chkShowPeak"));
    m_showAverageBox->setObjectName(QStringLiteral("chkShowAverage"));
    m_showMinBox->setObjectName(QStringLiteral("chkShowMin"));
    m_resetMinButton->setObjectName(QStringLiteral("cmdResetMin"));
    m_fullBandButton->setObjectName(QStringLiteral("cmdFullBand"));
    m_savePictureButton->setObjectName(QStringLiteral("cmdSavePicture"));
    m_copyPictureButton->setObjectName(QStringLiteral("cmdCopyPicture"));
    m_rangeModeChoice->setObjectName(QStringLiteral("cboRangeMode"));
    m_rangeFirstEdit->setObjectName(QStringLiteral("txtRangeFirst"));
    m_rangeSecondEdit->setObjectName(QStringLiteral("txtRangeSecond"));
    m_applyRangeButton->setObjectName(QStringLiteral("cmdShowRange"));
    m_rangeError->setObjectName(QStringLiteral("lblRangeError"));
    m_statusLabel->setObjectName(QStringLiteral("lblAnalyzerStatus"));

    m_rangeModeChoice->addItems({tr("Start and stop"), tr("Centre and span")});
    // Measured in the window's font, so that the fields grow with it and a typed frequency is not
    // cut off.
    const int digits = QFontMetrics(font()).horizontalAdvance(QStringLiteral("8888.88"));
    for (QLineEdit *edit : {m_rangeFirstEdit, m_rangeSecondEdit})
        edit->setMinimumWidth(digits + 12);
    m_showMinBox->setToolTip(
        tr("The weakest reading at each step since Reset Min; while looking back at a pass, "
           "the weakest over the recording's passes up to it"));
    m_plot->setToolTip(
        tr("Wheel: zoom. Drag the plot: pan. Drag along the frequency axis: show a range. "
           "Click: place the selected marker. Double click: full band.\n"
           "Hatched: a channel group switched off; cross-hatched: outside the frequency limits."));
    QPalette warning = m_rangeError->palette();
    warning.setColor(QPalette::WindowText, Qt::darkRed);
    m_rangeError->setPalette(warning);

    auto *traceRow = new QHBoxLayout;
    for (QCheckBox *box : {m_showLastBox, m_showPeakBox, m_showAverageBox, m_showMinBox})
        traceRow->addWidget(box);
    traceRow->addWidget(m_resetMinButton);
    traceRow->addStretch();
    traceRow->addWidget(m_savePictureButton);
    traceRow->addWidget(m_copyPictureButton);

    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_rangeModeChoice);
    rangeRow->addWidget(m_rangeFirstLabel);
    rangeRow->addWidget(m_rangeFirstEdit);
    rangeRow->addWidget(m_rangeSecondLabel);
    rangeRow->addWidget(m_rangeSecondEdit);
    rangeRow->addWidget(new QLabel(tr("MHz")));
    rangeRow->addWidget(m_applyRangeButton);
    rangeRow->addWidget(m_fullBandButton);
    rangeRow->addWidget(m_rangeError, 1);

    auto *tabs = m_tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabAnalyzer"));
    // Every tab's title in view: the window is never narrower than the tab bar.
    tabs->setUsesScrollButtons(false);
    // The position of a tab is what the settings store. A tab added anywhere but at the end
    // changes which tab an index stored earlier opens.
    tabs->addTab(m_markerPanel, tr("Markers"));
    tabs->addTab(m_peakPanel, tr("Peaks"));
    tabs->addTab(m_powerPanel, tr("Power"));
    tabs->addTab(m_groupPanel, tr("Channel groups"));
    tabs->addTab(m_referencePanel, tr("Reference"));
    tabs->addTab(m_tracesPanel, tr("Traces"));
    tabs->addTab(m_waterfallPanel, tr("Waterfall"));
    tabs->addTab(m_notesPanel, tr("Notes"));
    tabs->addTab(m_alarmPanel, tr("Alarms"));
    auto *splitter = m_splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_plot);
    splitter->addWidget(tabs);
    // Only the tab on show is kept up to date; another is filled as it comes to the front.
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        // Both functions skip panels that are not visible, so they can be called whichever tab
        // came to the front.
        refreshTables();
        refreshAdvice();
    });
    // The tables keep the height that shows the four markers whole; the plot takes the rest, and
    // whatever a larger window adds.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Neither the plot nor the tables can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(traceRow);
    layout->addLayout(rangeRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_statusLabel);

    // The boxes are set before they are connected, so taking over the plot's switches does not
    // send them back to it box by box, half of them still unset.
    const TraceSwitches switches = m_plot->traceSwitches();
    m_showLastBox->setChecked(switches.last);
    m_showPeakBox->setChecked(switches.peak);
    m_showAverageBox->setChecked(switches.average);
    m_showMinBox->setChecked(switches.min);
    for (QCheckBox *box : {m_showLastBox, m_showPeakBox, m_showAverageBox, m_showMinBox}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            // Starts from the plot's present switches because they also hold reference and
            // difference, which have no check box here and would be cleared by a fresh
            // TraceSwitches.
            TraceSwitches on = m_plot->traceSwitches();
            on.last = m_showLastBox->isChecked();
            on.peak = m_showPeakBox->isChecked();
            on.average = m_showAverageBox->isChecked();
            on.min = m_showMinBox->isChecked();
            m_plot->setTraceSwitches(on);
            showNotes();
        });
    }
    connect(m_resetMinButton, &QPushButton::clicked, this, [this] {
        // Clears only the minimum gathered from live readings. The one shown for a pass looked
        // back at is computed from the recording and is not affected.
        m_liveMin.reset();
        scheduleRefresh();
    });
    connect(m_fullBandButton, &QPushButton::clicked, this, [this] {
        m_plot->setView(FrequencyView::fullBand());
        refreshRangeEntry();
    });
    // The activated signal comes only when the user picks an entry, not when the program sets one.
    // The view stays as it is; only its description in the fields changes.
    connect(m_rangeModeChoice, &QComboBox::activated, this, &AnalyzerWindow::refreshRangeEntry);
    connect(m_applyRangeButton, &QPushButton::clicked, this, &AnalyzerWindow::applyTypedRange);
    connect(m_rangeFirstEdit, &QLineEdit::returnPressed, this, &AnalyzerWindow::applyTypedRange);
    connect(m_rangeSecondEdit, &QLineEdit::returnPressed, this, &AnalyzerWindow::applyTypedRange);
    // 1-4 choose a marker and [, ] and P move it to a peak wherever the focus is in the window,
    // but in a text field.
    for (int i = 0; i < Markers::Count; ++i) {
        // Qt's key codes for the digits follow one another, so Key_1 + i is the key of marker i +
        // 1. This holds up to nine markers.
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_plot->selectMarker(i); });
    }
    for (const auto &peakKey : {std::pair(Qt::Key_BracketLeft, MarkerPanel::PeakSearch::Left),
                                std::pair(Qt::Key_BracketRight, MarkerPanel::PeakSearch::Right),
                                std::pair(Qt::Key_P, MarkerPanel::PeakSearch::Strongest)}) {
        auto *shortcut = new QShortcut(QKeySequence(peakKey.first), this);
        const MarkerPanel::PeakSearch search = peakKey.second;
        connect(shortcut, &QShortcut::activated, this, [this, search] { moveMarkerToPeak(search); });
    }
    connect(m_savePictureButton, &QPushButton::clicked, this, &AnalyzerWindow::choosePicturePath);
    connect(m_copyPictureButton, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setImage(picture()); });
}

void AnalyzerWindow::connectSource()
{
    connect(m_source, &AnalyzerSource::readingArrived, this, &AnalyzerWindow::onReadingArrived);
    connect(m_source, &AnalyzerSource::passCompleted, this, [this] {
        // std::exchange gives the old value, so this is true for the first completed pass after a
        // recording was opened. From then on the recording is known to grow, and the limit in
        // minutes applies to its waterfall.
        if (!std::exchange(m_scanRecords, true))
            applyWaterfall();
        // The analyzer's own averages count whole passes, so the levels are added here, once a
        // pass, and not with each frame. In the SinceReset mode the source's average is shown and
        // nothing is gathered.
        if (m_averageTrace.mode().kind != AverageMode::Kind::SinceReset)
            m_averageTrace.addPass(liveLastLevels());
        // Has the follower read the pass just written; the 0 then asks for a frame without
        // counting a reading.
        m_follower.catchUp();
        showLiveData(0);
    });
    connect(m_source, &AnalyzerSource::shownPassChanged, this, &AnalyzerWindow::onShownPassChanged);
    connect(m_source, &AnalyzerSource::recordingOpened, this, [this](const QString &path) {
        // A recording just opened may be a saved one. Until a pass completes it counts as not
        // growing, and applyWaterfall shows it whole.
        m_scanRecords = false;
        applyWaterfall();
        // A new scan or another recording: the analyzer's own traces start again.
        m_peakHold.reset();
        m_sinceHold.invalidate();
        m_averageTrace.reset();
        // The keys hold a pass number but not the recording, so entries of the old file would be
        // taken for answers about the new one.
        m_readingPasses.clear();
        m_replayMin.reset();
        m_follower.open(path);
        scheduleRefresh();
    });
    connect(m_source, &AnalyzerSource::displayChanged, this, &AnalyzerWindow::applyDisplay);
}

// The mask set here is the program's, which watches the scans; the events shown are the open
// recording's, which the bands and the waterfall mark.
void AnalyzerWindow::connectAlarms()
{
    // The source watches the scan against the mask and the plot draws it; both have to be told.
    connect(m_alarmPanel, &AlarmPanel::maskChanged, this, [this](const std::optional<LimitMask> &mask) {
        m_source->setAlarmMask(mask);
        m_plot->setMask(mask);
    });
    connect(m_alarmPanel, &AlarmPanel::passRequested, this, &AnalyzerWindow::passRequested);
    connect(m_alarmPanel, &AlarmPanel::eventsChanged, this, &AnalyzerWindow::showAlarmState);
    connect(m_source, &AnalyzerSource::alarmEvent, m_alarmPanel, &AlarmPanel::addLiveEvent);
    // Alarms still on when the watch restarts are closed at the last completed pass.
    connect(m_source, &AnalyzerSource::alarmWatchRestarted, m_alarmPanel,
            [this] { m_alarmPanel->stopLiveAlarms(m_source->passCount()); });
    connect(m_source, &AnalyzerSource::recordingOpened, m_alarmPanel, &AlarmPanel::showRecordingEvents);
    connect(m_source, &AnalyzerSource::passCompleted, this, &AnalyzerWindow::showAlarmState);
    // The signals tell only of changes, so the state at the start is fetched once: the mask, then
    // the events of the open recording.
    const std::optional<LimitMask> mask = m_source->alarmMask();
    m_alarmPanel->showMask(mask);
    m_plot->setMask(mask);
    m_alarmPanel->showRecordingEvents(m_source->recordingPath());
}

void AnalyzerWindow::showAlarmState()
{
    const qint64 shown = m_source->shownPass();
    m_plot->setAlarmSpans(m_alarmPanel->spans());
    // Looking back at pass 4, the groups in alarm at pass 4 are marked; live, with 12 passes
    // completed, those at pass 12.
    m_plot->setGroupsInAlarm(
        m_alarmPanel->spans().groupsInAlarmAt(shown > 0 ? shown : m_source->passCount()));
}

// The minimum is updated before showLiveData looks at visibility, so it goes on gathering while
// the window is hidden.
void AnalyzerWindow::onReadingArrived(int step)
{
    m_liveMin.add(step, m_source->lastLevel(step));
    showLiveData(1);
}

// Asks for a frame soon enough for what is waiting. Fewer than ReadingsPerFrame readings may wait
// LiveFrameMs; from that number on the plot's FrameMs is the deadline. Callers pass 0 for news
// that is not a reading. While hidden nothing is counted or scheduled, since showEvent refreshes
// everything.
void AnalyzerWindow::showLiveData(int readings)
{
    if (!isVisible())
        return;
    m_unshownReadings += readings;
    refreshWithin(m_unshownReadings >= ReadingsPerFrame ? AnalyzerPlot::FrameMs : LiveFrameMs);
}

// The pass, its alarm marks and its minimum are set before the refresh is scheduled, because
// refreshPlot takes m_replayMin as it finds it.
void AnalyzerWindow::onShownPassChanged(qint64 pass)
{
    showNotes();
    m_plot->setShownPass(pass);
    showAlarmState();
    updateReplayMin();
    scheduleRefresh();
}

void AnalyzerWindow::onAnalysisChanged()
{
    // The plot lets go of the old waterfall before the window does.
    std::shared_ptr<const RecordingAnalysis> analysis = m_follower.sharedAnalysis();
    // The same object as before means that the analysis was extended, not replaced: the plot's
    // pointer holds, and the caches stay valid because passes already read do not change. The flag
    // lets the next refreshPlot tell the plot, so many new passes cost one redraw.
    if (analysis && analysis == m_analysis) {
        // A scan's new passes are shown with its readings.
        m_analysisGrew = true;
        showLiveData(0);
        // The first pass of a scan opens it to notes.
        refreshNoteRefusal();
        return;
    }
    // The address stays good through the move below, which hands over ownership and leaves the
    // object where it is. A failed or closed recording gives null and takes the waterfall away.
    m_plot->setWaterfall(analysis ? &analysis->waterfall() : nullptr);
    m_analysis = std::move(analysis);
    // A recording read again (or none, or one that failed) may hold other passes than before.
    m_readingPasses.clear();
    m_replayMin.reset();
    m_analysisGrew = false;
    showAnalysis();
    refreshRecordingNotes();
    scheduleRefresh();
}

void AnalyzerWindow::showAnalysis()
{
    // The user may look back at a pass before the analysis is there, and updateReplayMin then
    // finds nothing to work from. It is tried again here, once there may be an answer.
    if (m_source->shownPass() > 0 && !m_replayMin)
        updateReplayMin();
    refreshAdvice();
    refreshStatus();
}

// Takes over whatever the source says about display: colours, level limits, frequency limits and
// groups. The signal does not tell which of them changed, so all are applied; the advice is redone
// because it depends on the frequency limits.
void AnalyzerWindow::applyDisplay()
{
    const AnalyzerColours colours = m_source->colours();
    m_plot->setColours(colours);
    applyLevelAxis();
    const AnalyzerSource::Limits limits = m_source->frequencyLimits();
    m_plot->setGroups(m_source->groupsSelected(), groupsInsideLimits(limits.lowTenths, limits.highTenths));
    // Twice as wide as a line of text is high, shown at that size, so a dash reads at any font.
    const int height = QFontMetrics(font()).height();
    const QSize size(2 * height, height);
    const std::pair<QCheckBox *, QPixmap> swatches[] = {
        {m_showLastBox, legendSwatch(colours.last, size, Qt::SolidLine)},
        {m_showPeakBox, legendSwatch(colours.peak, size, Qt::SolidLine)},
        {m_showAverageBox, legendSwatch(colours.average, size, Qt::SolidLine)},
        {m_showMinBox, legendSwatch(colours.min, size, Qt::DashLine)}};
    for (const auto &[box, pixmap] : swatches) {
        box->setIconSize(size);
        box->setIcon(QIcon(pixmap));
    }
    refreshAdvice();
}

void AnalyzerWindow::chooseReference()
{
    // Not modal: the scan goes on while the user chooses.
    const QString directory =
        m_follower.path().isEmpty() ? QString() : QFileInfo(m_follower.path()).absolutePath();
    auto *dialog =
        new QFileDialog(this, tr("Load Reference"), directory, tr("Recordings (*.dat);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog is on the heap because open() returns at once; it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &AnalyzerWindow::loadReference);
    dialog->open();
}

// Only starts the reading, and onReferenceLoaded takes the result. A reference already loaded
// stays in use until then, which is why the panel is told whether there is one.
void AnalyzerWindow::loadReference(const QString &path)
{
    m_referencePanel->showState(tr("Reading %1...").arg(QFileInfo(path).fileName()), m_reference.has_value());
    m_referenceLoader.load(path);
}

void AnalyzerWindow::onReferenceLoaded(const ReferenceLoad &load)
{
    // A file that cannot be used changes nothing but the message: the earlier reference, if there
    // was one, stays loaded and drawn.
    if (!load.reference) {
        m_referencePanel->showState(
            tr("%1 cannot be a reference: %2").arg(QFileInfo(load.path).fileName(), load.error),
            m_reference.has_value());
        return;
    }
    m_reference = load.reference;
    const qint64 passes = m_reference->passes;
    QString state = tr("%1: %2, the 90th percentile of their last levels; the thin line their maximum")
                        .arg(QFileInfo(m_reference->path).fileName(),
                             passes == 1 ? tr("1 pass") : tr("%1 passes").arg(passes));
    for (const QString &warning : m_reference->warnings)
        state += QStringLiteral("; ") + warning;
    m_referencePanel->showState(state, true);
    applyReferenceView();
}

// Brings the plot's two reference switches into line with the panel. Without a reference both go
// off whatever the panel says. The order matters: applyLevelAxis reads the difference switch back
// from the plot, so the switches must be set first.
void AnalyzerWindow::applyReferenceView()
{
    TraceSwitches switches = m_plot->traceSwitches();
    switches.reference = m_reference && m_referencePanel->showsReference();
    switches.difference = m_reference && m_referencePanel->differenceView();
    m_plot->setTraceSwitches(switches);
    applyLevelAxis();
    scheduleRefresh();
}

// Chooses the plot's level range. The difference view shows dB against the reference, not dBm, so
// it has a range of its own and leaves before the level axis settings are looked at.
void AnalyzerWindow::applyLevelAxis()
{
    if (m_plot->traceSwitches().difference) {
        m_plot->setLevelRange(m_differenceRange.topDbm, m_differenceRange.bottomDbm);
        return;
    }
    const double offset = m_tracesPanel->levelOffsetDb();
    const AnalyzerSource::LevelRange limits = m_source->levelRange();
    // The main window's limits, moved with the offset so the traces stay where they were.
    DbmRange range{limits.topDbm + int(std::lround(offset)), limits.bottomDbm + int(std::lround(offset))};
    // Automatic with no range worked out yet falls through to the main window's limits. With
    // limits of -40 and -120 and an offset of 10 dB those are -30 and -110.
    if (m_tracesPanel->levelAxis() == LevelAxisMode::Typed)
        range = m_tracesPanel->typedRange();
    else if (m_tracesPanel->levelAxis() == LevelAxisMode::Auto && m_autoRange)
        range = *m_autoRange;
    m_plot->setLevelRange(range.topDbm, range.bottomDbm);
    m_tracesPanel->showRange(range);
}

// The typed colours also stand in for the automatic ones until updateAutoRange has found a first
// range.
void AnalyzerWindow::applyWaterfall()
{
    const DbmRange colours = m_waterfallPanel->automaticColours() && m_autoColours
                                 ? *m_autoColours
                                 : m_waterfallPanel->typedColours();
    m_plot->setWaterfallColours(colours.topDbm, colours.bottomDbm);
    m_waterfallPanel->showColours(colours);
    // The limit in minutes counts only for a recording that a scan is adding to; 0 shows all of
    // any other.
    m_plot->setWaterfallMinutes(m_scanRecords ? m_waterfallPanel->minutes() : 0);
}

// From the floor of the last levels in view to the strongest level of the traces drawn.
void AnalyzerWindow::updateAutoRange()
{
    const AnalyzerTraces &traces = m_plot->traces();
    const StepRange shown = shownSteps();
    // Worked out whenever a reference is loaded, even while the difference view is off, so that
    // the range is ready when the user switches to it.
    if (m_reference) {
        std::optional<double> lowest, highest;
        for (int step = shown.first; step <= shown.last; ++step) {
            if (const auto db = levelDifferenceDb(traces.last, m_reference->percentile, step)) {
                // value_or starts both ends at the first difference found. If no step in view has
                // one, both stay empty and differenceRange has to do with the threshold alone.
                lowest = std::min(lowest.value_or(*db), double(*db));
                highest = std::max(highest.value_or(*db), double(*db));
            }
        }
        const DbmRange range = differenceRange(lowest, highest, m_referencePanel->thresholdDb());
        // Applied only on a change, since this runs with every refresh of the tables.
        if (range != m_differenceRange) {
            m_differenceRange = range;
            applyLevelAxis();
        }
    }
    const std::optional<int> floor = noiseFloorDbm(traces.last, shown);
    const TraceSwitches &on = m_plot->traceSwitches();
    std::optional<double> strongest;
    // A trace that is switched off is passed as null and skipped, so a hidden peak trace does not
    // stretch the axis. The average is not among them.
    for (const StepLevels *levels : {on.last ? &traces.last : nullptr, on.peak ? &traces.peak : nullptr,
                                     on.min ? &traces.min : nullptr}) {
        const int step = levels ? strongestStep(*levels, shown.first, shown.last) : -1;
        // Levels are magnitudes, so they are negated before comparing: 85 and 60 become -85 and
        // -60, and the larger, -60, is the stronger. The -1e9 only lets the first value win.
        if (step >= 0)
            strongest = std::max(strongest.value_or(-1e9), -double((*levels)[size_t(step)]));
    }
    // The offset is added once to each result and not to every level: a floor of -110 and a
    // strongest of -45 become -100 and -35 with an offset of 10 dB.
    const double offset = m_tracesPanel->levelOffsetDb();
    const std::optional<double> shownFloor = floor ? std::optional<double>(*floor + offset) : std::nullopt;
    if (strongest)
        *strongest += offset;
    const auto range = autoLevelRange(shownFloor, strongest);
    // An empty result, as with no readings in view, keeps the last range, so the axis does not
    // jump.
    if (range && range != m_autoRange) {
        // Remembered in the other axis modes as well, so that switching to automatic has a range
        // to start from.
        m_autoRange = range;
        if (m_tracesPanel->levelAxis() == LevelAxisMode::Auto)
            applyLevelAxis();
    }
    const auto colours = autoColourRange(shownFloor, strongest);
    if (colours && colours != m_autoColours) {
        m_autoColours = colours;
        if (m_waterfallPanel->automaticColours())
            applyWaterfall();
    }
}

void AnalyzerWindow::scheduleRefresh()
{
    refreshWithin(AnalyzerPlot::FrameMs);
}

// A refresh at the latest `due` ms after the last; the timer is started again only when that is
// sooner than it stands, which keeps a reading's handling to a few comparisons.
void AnalyzerWindow::refreshWithin(int due)
{
    // m_refreshDue belongs to the running timer and means nothing while it is stopped, so isActive
    // is asked first.
    if (m_refreshTimer->isActive() && due >= m_refreshDue)
        return;
    m_refreshDue = due;
    // Due now, it is shown on this turn of the event loop, which wakes no timer of its own.
    m_refreshTimer->start(int(std::max<qint64>(0, due - m_sinceRefresh.elapsed())));
}

void AnalyzerWindow::scheduleTables()
{
    // Set before the early return, so that a refresh already waiting will also redo the peaks.
    m_peaksStale = true;
    if (m_tableTimer->isActive())
        return;
    // Due within a display frame, the tables are refreshed now, with the frame that changed
    // them, rather than by a timer of their own a moment later.
    const qint64 wait = TableRefreshMs - m_sinceTables.elapsed();
    if (wait > AnalyzerPlot::FrameMs)
        m_tableTimer->start(int(wait));
    else
        refreshTables();
}

void AnalyzerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only once, and not at all when applySettings has put the window at a stored place, as it
    // sets m_placed itself.
    if (!std::exchange(m_placed, true))
        placeBesideWindow();
    // Done at the first showing because the splitter has its real height only then. Later showings
    // keep the division the user made.
    if (!std::exchange(m_shownBefore, true))
        fitTables();
    // Refreshes are skipped while the window is hidden, so everything is brought up to date here.
    refreshPlot();
    refreshAdvice();
    refreshTables();
}

// Laid out at its size now: the tables take what shows the markers whole, the plot the rest.
void AnalyzerWindow::fitTables()
{
    const int tables = m_tabs->minimumSizeHint().height();
    // The two sizes and the handle have to add up to the splitter's height: 600 with a handle of 5
    // and tables of 200 leaves 395 for the plot.
    m_splitter->setSizes({m_splitter->height() - m_splitter->handleWidth() - tables, tables});
}

void AnalyzerWindow::placeBesideWindow()
{
    if (!m_besideWindow || !m_besideWindow->isVisible())
        return;
    const QScreen *screen = m_besideWindow->screen();
    // This window's frame is not there until it is shown: it takes the other's measure.
    const QSize frameExtra = m_besideWindow->frameGeometry().size() - m_besideWindow->size();
    const int gap = QFontMetrics(font()).height() / 2;
    // The calculation is in outer sizes, frame included, so the frame's measure is added to both
    // the present and the minimum size. The leading :: names the free function.
    const std::optional<QRect> frame =
        ::placeBeside(m_besideWindow->frameGeometry(), size() + frameExtra, minimumSizeHint() + frameExtra,
                      screen->availableGeometry(), gap);
    // No room beside the other window: this one stays where the system puts it.
    if (!frame)
        return;
    move(frame->topLeft());
    // move() takes the position of the outer frame but resize() the size inside it, so the extra
    // comes off again here.
    resize(frame->size() - frameExtra);
}

void AnalyzerWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A close that was turned down leaves the window open, and closed() must not be emitted for
    // it.
    if (event->isAccepted())
        emit closed();
}

// Gathers one frame: the levels from the source, the minimum and, in the analyzer's own modes,
// peak and average from here, then passes them to the plot in one piece. It is called by the timer
// and directly; either way the pending timer, the count of readings and the clock start over, even
// when the window is hidden and nothing is drawn.
void AnalyzerWindow::refreshPlot()
{
    m_refreshTimer->stop();
    m_unshownReadings = 0;
    m_sinceRefresh.restart();
    if (!isVisible())
        return;
    // Reads the flag and clears it in one step; passes that arrive later set it again for the next
    // frame.
    if (std::exchange(m_analysisGrew, false)) {
        m_plot->waterfallChanged();
        showAnalysis();
    }
    const AnalyzerSource::Levels levels = m_source->traces();
    const bool replay = m_source->shownPass() > 0;
    AnalyzerTraces traces;
    traces.last = levels.last;
    traces.peak = levels.peak;
    traces.average = levels.average;
    traces.averageSource = replay ? AverageSource::Record : AverageSource::Scan;
    // Without a computed minimum the pass gets all zeros, which count as no reading, so no trace
    // is made up for it.
    traces.min = replay ? m_replayMin.value_or(StepLevels{}) : m_liveMin.levels();
    if (m_reference) {
        traces.reference = m_reference->percentile;
        traces.referenceMax = m_reference->strongest;
    }
    // The analyzer's own modes make the live traces; a pass looked back at shows its record's.
    if (!replay && m_peakHold.mode().decayDbPerSecond > 0) {
        // The held peak falls by the time since the last frame: 250 ms is 0.25 s, so at 4 dB a
        // second it drops 1 dB. The first frame counts 0 and starts the clock. The clock runs on
        // while the window is hidden or a pass is looked back at, and the next live frame makes up
        // for the whole gap.
        const double seconds = m_sinceHold.isValid() ? double(m_sinceHold.restart()) / 1000.0 : 0;
        if (!m_sinceHold.isValid())
            m_sinceHold.start();
        m_peakHold.add(levels.last, seconds);
        traces.peak = m_peakHold.levels();
    }
    // Only the conversion to tenths is done per frame; the average itself moves on in
    // connectSource as passes complete.
    if (!replay && m_averageTrace.mode().kind != AverageMode::Kind::SinceReset) {
        traces.average = tenthsOfLevels(m_averageTrace.levels());
        traces.averageSource = AverageSource::Analyzer;
    }
    m_plot->setTraces(traces);
    // After setTraces, because the tables read their levels from the plot.
    scheduleTables();
    // One paint of the window for the plot and what the tables and labels changed with it.
    m_plot->flushFrame();
}

// The tables, the exported traces and the automatic ranges all take their steps from here, so they
// agree on what is in view.
StepRange AnalyzerWindow::shownSteps() const
{
    return {Zoom::firstShownStep(m_plot->view()), Zoom::lastShownStep(m_plot->view())};
}

StepLevels AnalyzerWindow::liveLastLevels() const
{
    StepLevels levels{};
    for (int step = 0; step < Band::StepCount; ++step)
        levels[size_t(step)] = m_source->lastLevel(step);
    return levels;
}

QString AnalyzerWindow::peakModeText() const
{
    return m_peakHold.mode().decayDbPerSecond > 0 ? maxHoldModeText(m_peakHold.mode())
                                                  : tr("the scan's peak since Reset Peaks");
}

QString AnalyzerWindow::averageModeText() const
{
    // The :: is needed: without it the name would find this member, which takes no argument, and
    // not the free function.
    return m_averageTrace.mode().kind != AverageMode::Kind::SinceReset
               ? ::averageModeText(m_averageTrace.mode())
               : tr("the scan's average since Reset Averages");
}

// At the top left of the spectrum: what is not as the scan has it.
void AnalyzerWindow::showNotes()
{
    QStringList notes;
    if (const QString offset = levelOffsetText(m_tracesPanel->levelOffsetDb()); !offset.isEmpty())
        notes << offset;
    const bool ownPeak = m_peakHold.mode().decayDbPerSecond > 0;
    const bool ownAverage = m_averageTrace.mode().kind != AverageMode::Kind::SinceReset;
    // For a pass looked back at, refreshPlot leaves the analyzer's own modes aside, so one note
    // says so in place of naming modes that are not in effect.
    if (m_source->shownPass() > 0 && (ownPeak || ownAverage))
        notes << tr("peak and average as the pass's record holds them");
    else {
        // A mode is noted on the plot only while its trace is drawn; the tooltips below name it in
        // any case.
        if (ownPeak && m_plot->traceSwitches().peak)
            notes << tr("Peak: %1").arg(peakModeText());
        if (ownAverage && m_plot->traceSwitches().average)
            notes << tr("Average: %1").arg(averageModeText());
    }
    m_plot->setNotes(notes);
    m_showPeakBox->setToolTip(tr("Peak: %1").arg(peakModeText()));
    m_showAverageBox->setToolTip(tr("Average: %1").arg(averageModeText()));
}

void AnalyzerWindow::updateReplayMin()
{
    const qint64 pass = m_source->shownPass();
    // Cleared first, so that going live, or having no analysis or reader yet, leaves no minimum of
    // an earlier pass behind.
    m_replayMin.reset();
    RecordingReader *reader = m_follower.reader();
    if (pass > 0 && m_analysis && reader)
        m_replayMin = m_analysis->holdIndex().minHold(*reader, pass);
}

// Reads the pass's record for its time. Gives an empty string for pass 0 (live, or a reading whose
// pass is not known), for no open reader and for a record that cannot be read; callers show that
// as no time.
QString AnalyzerWindow::passTime(qint64 pass)
{
    RecordingReader *reader = m_follower.reader();
    if (pass < 1 || !reader)
        return {};
    const auto record = reader->readRecord(pass);
    if (!record)
        return {};
    const auto clock = parseWallClock(record->PassTime);
    // A time that does not parse as a wall clock is shown as text instead of being dropped.
    return QString::fromUtf8(clock ? isoWallClock(*clock, ' ') : readablePassTime(record->PassTime));
}

// Among the peaks of the peak table's trace that count: the nearest either way of the selected
// marker, or the strongest in view.
void AnalyzerWindow::moveMarkerToPeak(MarkerPanel::PeakSearch search)
{
    const AnalyzerTraces &traces = m_plot->traces();
    PeakCriteria criteria = m_peakPanel->criteria();
    // The count set for the table is lifted here. With the table limited to ten peaks, a nearer
    // but weaker eleventh would otherwise be jumped over.
    criteria.count = Band::StepCount;
    std::vector<Peak> peaks = findPeaks(m_peakPanel->ofPeakTrace() ? traces.peak : traces.last, criteria);
    const Markers &markers = m_plot->markers();
    const int from = markers.marker[size_t(markers.selected)].step;
    std::optional<int> step;
    if (search == MarkerPanel::PeakSearch::Strongest) {
        // The first peak in view is taken as the strongest, which depends on findPeaks listing
        // them in order of strength.
        const auto inView = std::find_if(peaks.begin(), peaks.end(), [this](const Peak &peak) {
            return Zoom::stepShown(m_plot->view(), peak.step);
        });
        if (inView != peaks.end())
            step = inView->step;
    } else {
        step = nextPeakStep(peaks, from,
                            search == MarkerPanel::PeakSearch::Left ? PeakDirection::Left
                                                                    : PeakDirection::Right);
    }
    // With no peak in that direction or in view, the marker stays where it is.
    if (step)
        m_plot->placeSelectedMarker(*step);
}

std::vector<PeakRow> AnalyzerWindow::peakRows()
{
    const AnalyzerTraces &traces = m_plot->traces();
    const bool ofPeak = m_peakPanel->ofPeakTrace();
    const std::vector<Peak> peaks = findPeaks(ofPeak ? traces.peak : traces.last, m_peakPanel->criteria());
    std::vector<PeakRow> rows;
    rows.reserve(peaks.size());
    // The magnitude becomes dBm and takes the offset: 85 with 3.5 dB gives -81.5. The time is left
    // empty and filled in below where the recording can tell it.
    for (const Peak &peak : peaks)
        rows.push_back({peak.step, -double(peak.level) + m_tracesPanel->levelOffsetDb(), {}});

    RecordingReader *reader = m_follower.reader();
    if (!m_analysis || !reader || rows.empty())
        return rows;
    const qint64 shown = m_source->shownPass();
    if (!ofPeak) {
        // The last levels are those of the shown pass; during a scan, of a pass not yet written.
        const QString time = shown > 0 ? passTime(shown) : QString();
        for (PeakRow &row : rows)
            row.time = time;
        return rows;
    }
    // During a scan, the passes the program has completed, as far as they are read yet.
    const qint64 k = shown > 0 ? shown : std::min(m_source->passCount(), m_analysis->passes());
    std::vector<std::pair<int, uint8_t>> wanted;
    std::vector<size_t> wantedRows;
    for (size_t i = 0; i < peaks.size(); ++i) {
        // The key holds k, so each new pass asks again. Within a pass, repeated refreshes find
        // their answers here and leave the file alone.
        if (!m_readingPasses.contains(readingKey(k, peaks[i].step, peaks[i].level))) {
            wanted.emplace_back(peaks[i].step, peaks[i].level);
            wantedRows.push_back(i);
        }
    }
    if (!wanted.empty()) {
        // All open questions go to the index in one call; found[j] answers wanted[j].
        const std::vector<qint64> found = m_analysis->holdIndex().passesOfReadings(*reader, k, wanted);
        for (size_t j = 0; j < wanted.size(); ++j)
            m_readingPasses.insert(readingKey(k, wanted[j].first, wanted[j].second), found[j]);
    }
    // value() gives 0 for a key that is not there, and passTime turns that into an empty time.
    for (size_t i = 0; i < peaks.size(); ++i)
        rows[i].time = passTime(m_readingPasses.value(readingKey(k, peaks[i].step, peaks[i].level)));
    return rows;
}

// Fills only the panels that are visible, from the traces, markers and view the plot holds at this
// moment. While the window is hidden it returns before restarting the clock, so the next showing
// is not made to wait.
void AnalyzerWindow::refreshTables()
{
    m_tableTimer->stop();
    if (!isVisible())
        return;
    m_sinceTables.restart();
    // Comes first because a new range reaches the axis and waterfall from here; it thus follows
    // the slower pace of the tables, not each frame.
    updateAutoRange();
    if (m_markerPanel->isVisible())
        m_markerPanel->showMarkers(m_plot->markers(), m_plot->traces(), m_plot->view(),
                                   m_tracesPanel->levelOffsetDb());
    if (m_referencePanel->isVisible() && m_reference)
        m_referencePanel->showChanges(levelChanges(m_plot->traces().last, m_reference->percentile,
                                                   m_referencePanel->thresholdDb(), shownSteps()),
                                      m_tracesPanel->levelOffsetDb());
    if (m_powerPanel->isVisible())
        m_powerPanel->showRows(powerRows(m_plot->traces(), m_plot->markers(), m_plot->view()),
                               m_tracesPanel->levelOffsetDb());
    // Peak rows may need reads from the recording, so they are made only after something changed.
    // While another tab is in front the flag stays set, and the table is filled when its own tab
    // is shown.
    if (m_peakPanel->isVisible() && m_peaksStale) {
        m_peaksStale = false;
        m_peakPanel->showRows(peakRows());
    }
}

void AnalyzerWindow::refreshAdvice()
{
    if (!m_groupPanel->isVisible())
        return;
    if (!m_analysis) {
        m_groupPanel->showAdvice({}, tr("No passes yet."), 0, 0);
        m_groupPanel->showHours(nullptr, 0);
        return;
    }
    const AnalyzerSource::Limits limits = m_source->frequencyLimits();
    const double offset = m_tracesPanel->levelOffsetDb();
    // The user's threshold includes the offset but the recorded levels do not, so it is taken off:
    // -90 with an offset of 10 dB asks for levels above -100 as recorded.
    const OccupancyReport report = m_analysis->occupancy().report(m_groupPanel->thresholdDbm() - offset);
    const std::vector<GroupAdvice> advice =
        channelAdvice(report, groupsInsideLimits(limits.lowTenths, limits.highTenths));
    m_groupPanel->showAdvice(advice, adviceSentence(advice, report, offset), report.passes, offset);
    m_groupPanel->showHours(&m_analysis->hourly(), m_groupPanel->thresholdDbm() - offset);
}

// Says what stands in the way first: no recording, still reading, an error, and only then the
// number of passes. The message of a failed save is added under any of these and stays until a
// later save replaces or clears it.
void AnalyzerWindow::refreshStatus()
{
    QString text;
    const QString name = QFileInfo(m_follower.path()).fileName();
    if (m_follower.path().isEmpty()) {
        text = tr(
            "No recording is open: the waterfall and the channel groups fill as a scan records its passes.");
    } else if (m_follower.isLoading()) {
        text = tr("Reading %1...").arg(name);
    } else if (!m_follower.error().isEmpty()) {
        text = tr("%1 cannot be read: %2").arg(name, m_follower.error());
    } else if (m_analysis) {
        const qint64 passes = m_analysis->passes();
        text = passes == 0   ? tr("%1: no passes").arg(name)
               : passes == 1 ? tr("%1: 1 pass").arg(name)
                             : tr("%1: %2 passes").arg(name).arg(passes);
        if (m_analysis->waterfall().passesPerRow() > 1)
            text += tr(", %1 to a waterfall row").arg(m_analysis->waterfall().passesPerRow());
        for (const QString &warning : m_follower.warnings())
            text += QStringLiteral("; ") + warning;
    }
    if (!m_saveError.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + m_saveError;
    m_statusLabel->setFullText(text);
}

void AnalyzerWindow::refreshRangeEntry()
{
    const FrequencyView &view = m_plot->view();
    const bool centreSpan = m_rangeModeChoice->currentIndex() == 1;
    m_rangeFirstLabel->setText(centreSpan ? tr("Centre") : tr("Start"));
    m_rangeSecondLabel->setText(centreSpan ? tr("Span") : tr("Stop"));
    // The texts put into the fields are remembered, which is how applyTypedRange tells an edit
    // from a field left alone.
    m_shownRange = {Zoom::entryText(centreSpan ? view.centreMHz() : view.startMHz),
                    Zoom::entryText(centreSpan ? view.spanMHz() : view.stopMHz)};
    m_rangeFirstEdit->setText(m_shownRange.first);
    m_rangeSecondEdit->setText(m_shownRange.second);
    m_rangeError->setFullText({});
}

void AnalyzerWindow::applyTypedRange()
{
    // Untouched fields do not go through the parser, so pressing Enter cannot move the view to
    // whatever the shown text rounds to.
    if (m_shownRange == std::pair(m_rangeFirstEdit->text(), m_rangeSecondEdit->text())) {
        m_rangeError->setFullText({});
        return;
    }
    const bool centreSpan = m_rangeModeChoice->currentIndex() == 1;
    const Zoom::TypedRange typed =
        centreSpan ? Zoom::parseCentreSpan(m_rangeFirstEdit->text(), m_rangeSecondEdit->text())
                   : Zoom::parseStartStop(m_rangeFirstEdit->text(), m_rangeSecondEdit->text());
    // The typed text stays in the fields to be corrected, and the view does not change.
    if (!typed.view) {
        m_rangeError->setFullText(typed.error);
        return;
    }
    m_plot->setView(*typed.view);
    // Writes the view back as it was taken, which also clears an earlier error.
    refreshRangeEntry();
}

// Exactly what the plot draws, a column a trace, a row a step in view.
TraceTable AnalyzerWindow::shownTraceTable() const
{
    const AnalyzerTraces &traces = m_plot->traces();
    const TraceSwitches &on = m_plot->traceSwitches();
    const double offset = m_tracesPanel->levelOffsetDb();
    const bool replay = m_source->shownPass() > 0;
    TraceTable table;
    table.levelOffsetDb = offset;
    table.steps = shownSteps();
    using Kind = TraceColumn::Kind;
    // The difference view stands in place of the level traces, so their columns are left out and
    // dBm is not mixed with dB.
    if (!on.difference) {
        if (on.last)
            table.columns.push_back({Kind::Last,
                                     replay ? tr("pass %1").arg(m_source->shownPass()) : tr("live"),
                                     shownLevels(traces.last, offset)});
        if (on.peak)
            table.columns.push_back({Kind::Peak, replay ? tr("the pass's record") : peakModeText(),
                                     shownLevels(traces.peak, offset)});
        if (on.average)
            table.columns.push_back({Kind::Average, replay ? tr("the pass's record") : averageModeText(),
                                     shownLevels(traces.average, offset)});
        if (on.min)
            table.columns.push_back(
                {Kind::Min, tr("the weakest since Reset Min"), shownLevels(traces.min, offset)});
    }
    if (m_reference && on.reference)
        table.columns.push_back({Kind::Reference, referenceText(), shownLevels(traces.reference, offset)});
    // The differences take no offset: it would shift both levels alike and cancel out.
    if (m_reference && on.difference)
        table.columns.push_back({Kind::Difference, tr("the last levels less the reference"),
                                 shownDifferences(traces.last, traces.reference)});
    return table;
}

QString AnalyzerWindow::referenceText() const
{
    return m_reference
               ? tr("90th percentile of the last levels of %1").arg(QFileInfo(m_reference->path).fileName())
               : QString();
}

void AnalyzerWindow::chooseTracesPath()
{
    chooseSavePath(tr("Save Traces"), tr("CSV files (*.csv)"), QStringLiteral("csv"),
                   [this](const QString &path) { saveTraces(path); });
}

// QSaveFile writes beside the target and replaces it only on commit, so a save that fails leaves
// an existing file as it was. The test stops at the first step that fails and takes that step's
// error.
bool AnalyzerWindow::saveTraces(const QString &path)
{
    QSaveFile file(path);
    const QByteArray text = traceCsv(shownTraceTable());
    QString error;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        error = file.errorString();
    // Success clears the message of an earlier failure.
    m_saveError = error.isEmpty() ? QString() : tr("The traces were not saved to %1: %2").arg(path, error);
    refreshStatus();
    return error.isEmpty();
}

// One entry for each trace switched on, with the colour and line style it is drawn in, so that a
// saved picture explains itself without the window. Peak and average name the mode that made them,
// or the pass's record when looking back.
std::vector<LegendEntry> AnalyzerWindow::legend() const
{
    const AnalyzerColours &colours = m_plot->scene().colours;
    const TraceSwitches &on = m_plot->traceSwitches();
    std::vector<LegendEntry> entries;
    if (on.last)
        entries.push_back({colours.last, Qt::SolidLine, tr("Last")});
    const bool replay = m_source->shownPass() > 0;
    if (on.peak)
        entries.push_back({colours.peak, Qt::SolidLine,
                           tr("Peak: %1").arg(replay ? tr("the pass's record") : peakModeText())});
    if (on.average)
        entries.push_back({colours.average, Qt::SolidLine,
                           tr("Average: %1").arg(replay ? tr("the pass's record") : averageModeText())});
    if (on.min)
        entries.push_back({colours.min, Qt::DashLine, tr("Min")});
    if (m_reference && on.reference)
        entries.push_back({colours.reference, Qt::SolidLine, tr("Reference: %1").arg(referenceText())});
    // The difference is worked out from the last levels and uses their colour.
    if (m_reference && on.difference)
        entries.push_back(
            {colours.last, Qt::SolidLine, tr("Difference: the last levels less the reference")});
    return entries;
}

QImage AnalyzerWindow::picture()
{
    const qint64 shown = m_source->shownPass();
    // While live the shown pass is 0 and its time therefore empty, so the title has to go by the
    // number of passes.
    const QString title = pictureTitle(QFileInfo(m_follower.path()).fileName(), shown, m_source->passCount(),
                                       passTime(shown), QDateTime::currentDateTime());
    // The legend names the traces' modes; the offset goes beside it.
    QStringList notes;
    if (const QString offset = levelOffsetText(m_tracesPanel->levelOffsetDb()); !offset.isEmpty())
        notes << offset;
    return captionedPicture(m_plot->grab().toImage(), title, legend(), notes, m_plot->scene());
}

bool AnalyzerWindow::savePicture(const QString &path)
{
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        // The format is given outright, so the picture is a PNG whatever suffix the path has.
        QImageWriter writer(&file, "png");
        // Commits only after the whole picture was written. In the other cases the QSaveFile goes
        // out of scope uncommitted and the target is left alone.
        if (!writer.write(picture()))
            error = writer.errorString();
        else if (!file.commit())
            error = file.errorString();
    }
    m_saveError = error.isEmpty() ? QString() : tr("The picture was not saved to %1: %2").arg(path, error);
    refreshStatus();
    return error.isEmpty();
}

void AnalyzerWindow::choosePicturePath()
{
    chooseSavePath(tr("Save Picture"), tr("PNG pictures (*.png)"), QStringLiteral("png"),
                   [this](const QString &path) { savePicture(path); });
}

// Where the last file was saved, else the pictures' directory or home; a name of the time.
void AnalyzerWindow::chooseSavePath(const QString &title, const QString &filter, const QString &suffix,
                                    const std::function<void(const QString &)> &save)
{
    if (m_saveDirectory.isEmpty()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The system can name a pictures directory that does not exist, hence the test.
        m_saveDirectory = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    }
    // Not modal: the scan goes on while the user chooses.
    auto *dialog = new QFileDialog(this, title, m_saveDirectory, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(proposedFileName(QDateTime::currentDateTime(), suffix));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The save function is copied into the lambda because the dialog outlives this call. The
    // directory is remembered only once a file was chosen, and pictures and traces share it.
    connect(dialog, &QFileDialog::fileSelected, this, [this, save](const QString &path) {
        m_saveDirectory = QFileInfo(path).absolutePath();
        save(path);
    });
    dialog->open();
}

// Collects the settings from wherever each one lives: the plot, the panels and the analyzer's own
// traces. Whether the window is open is read from its visibility, so the call has to come before
// it is hidden or closed if it is to open again at the next start.
AnalyzerSettings AnalyzerWindow::settings() const
{
    AnalyzerSettings settings;
    settings.open = isVisible();
    settings.geometry = geometry();
    settings.view = m_plot->view();
    settings.traces = m_plot->traceSwitches();
    // A reference is loaded for the session, not kept.
    settings.traces.reference = settings.traces.difference = false;
    settings.peaksOfPeakTrace = m_peakPanel->ofPeakTrace();
    const PeakCriteria criteria = m_peakPanel->criteria();
    settings.peakAboveFloorDb = int(criteria.aboveFloorDb);
    settings.peakProminenceDb = int(criteria.prominenceDb);
    settings.thresholdDbm = m_groupPanel->thresholdDbm();
    settings.levelAxis = m_tracesPanel->levelAxis();
    const DbmRange typed = m_tracesPanel->typedRange();
    settings.levelTopDbm = typed.topDbm;
    settings.levelBottomDbm = typed.bottomDbm;
    settings.levelOffsetTenths = m_tracesPanel->levelOffsetTenths();
    // Back to tenths, rounded: 2.5 dB a second gives 25, and a product that comes out just under
    // is not cut to 24.
    settings.peakDecayTenths = int(std::lround(m_peakHold.mode().decayDbPerSecond * 10));
    settings.averageMode = int(m_averageTrace.mode().kind);
    settings.averagePasses = m_tracesPanel->averageMode().passes;
    settings.changeThresholdDb = m_referencePanel->thresholdDb();
    settings.tab = m_tabs->currentIndex();
    settings.waterfallAuto = m_waterfallPanel->automaticColours();
    // The typed colours are kept even while the automatic ones are in use, so that switching back
    // finds them.
    const DbmRange colours = m_waterfallPanel->typedColours();
    settings.waterfallStrongestDbm = colours.topDbm;
    settings.waterfallWeakestDbm = colours.bottomDbm;
    settings.waterfallMinutes = m_waterfallPanel->minutes();
    settings.markers = m_plot->markers();
    return settings;
}

void AnalyzerWindow::applySettings(const AnalyzerSettings &settings)
{
    // A null geometry leaves m_placed unset, and the first showEvent then places the window beside
    // the other one.
    if (!settings.geometry.isNull()) {
        setGeometry(onAScreen(settings.geometry));
        m_placed = true;
    }
    m_plot->setView(settings.view);
    // Set through the boxes, whose toggled handler passes the switches on to the plot, so boxes
    // and plot cannot disagree.
    m_showLastBox->setChecked(settings.traces.last);
    m_showPeakBox->setChecked(settings.traces.peak);
    m_showAverageBox->setChecked(settings.traces.average);
    m_showMinBox->setChecked(settings.traces.min);
    m_peakPanel->setOfPeakTrace(settings.peaksOfPeakTrace);
    m_peakPanel->setCriteria(settings.peakAboveFloorDb, settings.peakProminenceDb);
    m_groupPanel->setThresholdDbm(settings.thresholdDbm);
    m_tracesPanel->setLevelOffsetTenths(settings.levelOffsetTenths);
    m_tracesPanel->setModes(settings.peakDecayTenths, settings.averageMode, settings.averagePasses);
    m_referencePanel->setThresholdDb(settings.changeThresholdDb);
    // The profile allows a tab up to 99 but there are nine, so anything above 8 opens the last
    // one.
    m_tabs->setCurrentIndex(std::clamp(settings.tab, 0, m_tabs->count() - 1));
    m_tracesPanel->setLevelAxis(settings.levelAxis, {settings.levelTopDbm, settings.levelBottomDbm});
    m_waterfallPanel->setColours(settings.waterfallAuto,
                                 {settings.waterfallStrongestDbm, settings.waterfallWeakestDbm});
    m_waterfallPanel->setMinutes(settings.waterfallMinutes);
    m_plot->setMarkers(settings.markers);
    refreshRangeEntry();
    // The markers, criteria and offset may all have changed, so the peak table is marked to be
    // filled anew.
    m_peaksStale = true;
    refreshTables();
}

void AnalyzerWindow::connectRecordingNotes()
{
    connect(&m_follower, &RecordingFollower::notesChanged, this, &AnalyzerWindow::refreshRecordingNotes);
    connect(m_notesPanel, &NotesPanel::noteAsked, this, &AnalyzerWindow::askNewNote);
    connect(m_notesPanel, &NotesPanel::changeAsked, this, &AnalyzerWindow::askChangedNote);
    // Withdrawing is written as a change to an empty text. Whether the recording can take it is
    // left for writeNote to test.
    connect(m_notesPanel, &NotesPanel::withdrawAsked, this, [this](const QString &id) {
        for (const Note &note : m_follower.notes().standing())
            if (note.id == id)
                writeNote(fileIdentityOf(m_follower.path()),
                          changedNote(note, QString(), QDateTime::currentDateTime()));
    });
    connect(m_notesPanel, &NotesPanel::passRequested, this, &AnalyzerWindow::passRequested);
}

// The first reason that applies is the one told, so the order counts: while a recording is being
// read there may be no analysis either, and "reading" says more than "no pass". None also promises
// that m_analysis is set and holds at least one pass, which askNewNote relies on.
NoteRefusal AnalyzerWindow::noteRefusal() const
{
    if (m_follower.path().isEmpty())
        return NoteRefusal::NoRecording;
    if (m_follower.isLoading())
        return NoteRefusal::Reading;
    if (m_source->recordingHeldElsewhere())
        return NoteRefusal::RecordedElsewhere;
    if (!m_analysis || m_analysis->passes() == 0)
        return NoteRefusal::NoPass;
    return NoteRefusal::None;
}

void AnalyzerWindow::refreshNoteRefusal()
{
    m_notesPanel->setRefusal(noteRefusalText(noteRefusal()));
}

void AnalyzerWindow::refreshRecordingNotes()
{
    const std::vector<Note> notes = m_follower.notes().standing();
    m_notesPanel->showNotes(notes);
    refreshNoteRefusal();
    std::vector<AnalyzerPlot::NoteMark> marks;
    marks.reserve(notes.size());
    // The label is the note's place in the list, N1 for the first, not its id, so it can change
    // when the list does.
    for (size_t i = 0; i < notes.size(); ++i)
        marks.push_back({notes[i].pass, QStringLiteral("N%1").arg(i + 1)});
    m_plot->setNoteMarks(std::move(marks));
}

void AnalyzerWindow::askNewNote()
{
    if (noteRefusal() != NoteRefusal::None)
        return;
    // The pass on show, or while the newest is, the last one recorded.
    const qint64 passes = m_analysis->passes();
    // The analysis may trail the source: with pass 12 on show and 11 read, the note goes to pass
    // 11, whose record can be read.
    const qint64 pass = m_source->shownPass() > 0 ? std::min(m_source->shownPass(), passes) : passes;
    RecordingReader *reader = m_follower.reader();
    const std::optional<ScanRecord> record = reader ? reader->readRecord(pass) : std::nullopt;
    if (!record)
        return;
    // The time and the identity of the file are taken before the text is asked for. The scan goes
    // on meanwhile and another recording may be opened, yet the note must stay with the pass the
    // user saw.
    const QByteArray recordedTime = record->PassTime;
    const std::optional<FileIdentity> recording = fileIdentityOf(m_follower.path());
    askNoteText(this, tr("Note at pass %1, %2").arg(pass).arg(passTime(pass)), {},
                [this, recording, pass, recordedTime](const QString &text) {
                    // A text of which nothing would be kept writes no note.
                    if (!keptNoteText(text).isEmpty())
                        writeNote(recording, newNote(pass, recordedTime, text, QDateTime::currentDateTime()));
                });
}

void AnalyzerWindow::askChangedNote(const QString &id)
{
    if (noteRefusal() != NoteRefusal::None)
        return;
    for (const Note &note : m_follower.notes().standing()) {
        if (note.id != id)
            continue;
        const std::optional<FileIdentity> recording = fileIdentityOf(m_follower.path());
        askNoteText(this,
                    tr("Note at pass %1, %2 (empty: withdrawn)").arg(note.pass).arg(passTime(note.pass)),
                    note.text, [this, recording, note](const QString &text) {
                        // Compared in the form in which it would be kept, so an edit that makes no
                        // difference adds no event to the recording.
                        if (keptNoteText(text) != note.text)
                            writeNote(recording, changedNote(note, text, QDateTime::currentDateTime()));
                    });
        return;
    }
}

// The one way from this window into a recording's notes, for new, changed and withdrawn ones. The
// conditions are tested again here, although the callers may have done so, since the state can
// change while the user types.
void AnalyzerWindow::writeNote(const std::optional<FileIdentity> &askedFor, const NoteEvent &note)
{
    // A note typed while another recording came to be open belongs to none of those open now.
    if (!askedFor || fileIdentityOf(m_follower.path()) != askedFor) {
        m_notesPanel->showProblem(
            tr("The note was not written: the recording it was for is no longer open."));
        return;
    }
    if (const NoteRefusal refusal = noteRefusal(); refusal != NoteRefusal::None) {
        m_notesPanel->showProblem(tr("The note was not written. %1").arg(noteRefusalText(refusal)));
        return;
    }
    m_notesPanel->showProblem(m_follower.writeNote(note));
}
