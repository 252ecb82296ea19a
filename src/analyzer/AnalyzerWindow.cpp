#include "analyzer/AnalyzerWindow.h"

#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerSource.h"
#include "analyzer/ChannelGroupPanel.h"
#include "analyzer/ElidedLabel.h"
#include "analyzer/MarkerPanel.h"
#include "analyzer/PeakPanel.h"
#include "analyzer/PlotPainter.h"
#include "analyzer/WindowPlacement.h"
#include "recordings/ReportText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Where a stored geometry goes: as it is when some of it lies on a screen; else, as the screens
// are not those it was kept on, onto the primary screen.
QRect onAScreen(const QRect &geometry)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (screen->availableGeometry().intersects(geometry))
            return geometry;
    if (screens.isEmpty())
        return geometry;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(available.topLeft(), geometry.size().boundedTo(available.size()));
}

quint64 readingKey(qint64 pass, int step, uint8_t level)
{
    return (quint64(pass) << 16) | (quint64(step) << 8) | level;
}

}  // namespace

AnalyzerWindow::AnalyzerWindow(AnalyzerSource *source, QWidget *parent)
    : QWidget(parent, Qt::Window), m_source(source), m_plot(new AnalyzerPlot), m_markerPanel(new MarkerPanel),
      m_peakPanel(new PeakPanel), m_groupPanel(new ChannelGroupPanel)
{
    setObjectName(QStringLiteral("frmAnalyzer"));
    setWindowTitle(QStringLiteral("SpectrumScope Analyzer"));
    m_plot->setObjectName(QStringLiteral("picAnalyzerPlot"));
    buildControls();

    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &AnalyzerWindow::refreshPlot);
    m_tableTimer->setSingleShot(true);
    connect(m_tableTimer, &QTimer::timeout, this, &AnalyzerWindow::refreshTables);
    m_sinceRefresh.start();
    m_sinceTables.start();

    connect(m_plot, &AnalyzerPlot::passRequested, this, &AnalyzerWindow::passRequested);
    connect(m_plot, &AnalyzerPlot::viewChanged, this, [this] {
        refreshRangeEntry();
        scheduleTables();
    });
    connect(m_plot, &AnalyzerPlot::markersChanged, this, &AnalyzerWindow::scheduleTables);
    connect(m_markerPanel, &MarkerPanel::markersEdited, this, [this](const Markers &markers) {
        m_plot->setMarkers(markers);
        refreshTables();
    });
    connect(m_peakPanel, &PeakPanel::traceChoiceChanged, this, [this] {
        m_peaksStale = true;
        refreshTables();
    });
    connect(m_groupPanel, &ChannelGroupPanel::thresholdChanged, this, &AnalyzerWindow::refreshAdvice);
    connect(&m_follower, &RecordingFollower::analysisChanged, this, &AnalyzerWindow::onAnalysisChanged);
    connect(&m_follower, &RecordingFollower::progressChanged, this, &AnalyzerWindow::refreshStatus);

    connectSource();
    applyDisplay();
    refreshRangeEntry();
    m_follower.open(m_source->recordingPath());
    m_plot->setShownPass(m_source->shownPass());
    refreshPlot();
    refreshTables();
    resize(sizeHint().expandedTo(QSize(1000, 760)));
}

AnalyzerWindow::~AnalyzerWindow()
{
    // The plot points into the analysis: let go of it first.
    m_plot->setWaterfall(nullptr);
}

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
    tabs->addTab(m_markerPanel, tr("Markers"));
    tabs->addTab(m_peakPanel, tr("Peaks"));
    tabs->addTab(m_groupPanel, tr("Channel groups"));
    auto *splitter = m_splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_plot);
    splitter->addWidget(tabs);
    // Only the tab on show is kept up to date; another is filled as it comes to the front.
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        refreshTables();
        refreshAdvice();
    });
    // The tables keep the height that shows the four markers whole; the plot takes the rest, and
    // whatever a larger window adds.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(traceRow);
    layout->addLayout(rangeRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_statusLabel);

    const TraceSwitches switches = m_plot->traceSwitches();
    m_showLastBox->setChecked(switches.last);
    m_showPeakBox->setChecked(switches.peak);
    m_showAverageBox->setChecked(switches.average);
    m_showMinBox->setChecked(switches.min);
    for (QCheckBox *box : {m_showLastBox, m_showPeakBox, m_showAverageBox, m_showMinBox}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            m_plot->setTraceSwitches({m_showLastBox->isChecked(), m_showPeakBox->isChecked(),
                                      m_showAverageBox->isChecked(), m_showMinBox->isChecked()});
        });
    }
    connect(m_resetMinButton, &QPushButton::clicked, this, [this] {
        m_liveMin.reset();
        scheduleRefresh();
    });
    connect(m_fullBandButton, &QPushButton::clicked, this, [this] {
        m_plot->setView(FrequencyView::fullBand());
        refreshRangeEntry();
    });
    connect(m_rangeModeChoice, &QComboBox::activated, this, &AnalyzerWindow::refreshRangeEntry);
    connect(m_applyRangeButton, &QPushButton::clicked, this, &AnalyzerWindow::applyTypedRange);
    connect(m_rangeFirstEdit, &QLineEdit::returnPressed, this, &AnalyzerWindow::applyTypedRange);
    connect(m_rangeSecondEdit, &QLineEdit::returnPressed, this, &AnalyzerWindow::applyTypedRange);
    // 1-4 choose a marker wherever the focus is in the window, but in a text field.
    for (int i = 0; i < Markers::Count; ++i) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_plot->selectMarker(i); });
    }
    connect(m_savePictureButton, &QPushButton::clicked, this, &AnalyzerWindow::choosePicturePath);
    connect(m_copyPictureButton, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setImage(picture()); });
}

void AnalyzerWindow::connectSource()
{
    connect(m_source, &AnalyzerSource::readingArrived, this, &AnalyzerWindow::onReadingArrived);
    connect(m_source, &AnalyzerSource::passCompleted, this, [this] {
        m_follower.catchUp();
        showLiveData(0);
    });
    connect(m_source, &AnalyzerSource::shownPassChanged, this, &AnalyzerWindow::onShownPassChanged);
    connect(m_source, &AnalyzerSource::recordingOpened, this, [this](const QString &path) {
        m_readingPasses.clear();
        m_replayMin.reset();
        m_follower.open(path);
        scheduleRefresh();
    });
    connect(m_source, &AnalyzerSource::displayChanged, this, &AnalyzerWindow::applyDisplay);
}

void AnalyzerWindow::onReadingArrived(int step)
{
    m_liveMin.add(step, m_source->lastLevel(step));
    showLiveData(1);
}

void AnalyzerWindow::showLiveData(int readings)
{
    if (!isVisible())
        return;
    m_unshownReadings += readings;
    refreshWithin(m_unshownReadings >= ReadingsPerFrame ? AnalyzerPlot::FrameMs : LiveFrameMs);
}

void AnalyzerWindow::onShownPassChanged(qint64 pass)
{
    m_plot->setShownPass(pass);
    updateReplayMin();
    scheduleRefresh();
}

void AnalyzerWindow::onAnalysisChanged()
{
    // The plot lets go of the old waterfall before the window does.
    std::shared_ptr<const RecordingAnalysis> analysis = m_follower.sharedAnalysis();
    if (analysis && analysis == m_analysis) {
        // A scan's new passes are shown with its readings.
        m_analysisGrew = true;
        showLiveData(0);
        return;
    }
    m_plot->setWaterfall(analysis ? &analysis->waterfall() : nullptr);
    m_analysis = std::move(analysis);
    // A recording read again (or none, or one that failed) may hold other passes than before.
    m_readingPasses.clear();
    m_replayMin.reset();
    m_analysisGrew = false;
    showAnalysis();
    scheduleRefresh();
}

void AnalyzerWindow::showAnalysis()
{
    if (m_source->shownPass() > 0 && !m_replayMin)
        updateReplayMin();
    refreshAdvice();
    refreshStatus();
}

void AnalyzerWindow::applyDisplay()
{
    const AnalyzerColours colours = m_source->colours();
    m_plot->setColours(colours);
    const AnalyzerSource::LevelRange levels = m_source->levelRange();
    m_plot->setLevelRange(levels.topDbm, levels.bottomDbm);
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

void AnalyzerWindow::scheduleRefresh()
{
    refreshWithin(AnalyzerPlot::FrameMs);
}

// A refresh at the latest `due` ms after the last; the timer is started again only when that is
// sooner than it stands, which keeps a reading's handling to a few comparisons.
void AnalyzerWindow::refreshWithin(int due)
{
    if (m_refreshTimer->isActive() && due >= m_refreshDue)
        return;
    m_refreshDue = due;
    // Due now, it is shown on this turn of the event loop, which wakes no timer of its own.
    m_refreshTimer->start(int(std::max<qint64>(0, due - m_sinceRefresh.elapsed())));
}

void AnalyzerWindow::scheduleTables()
{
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
    if (!std::exchange(m_placed, true))
        placeBesideWindow();
    if (!std::exchange(m_shownBefore, true)) {
        // Laid out at its size now: the tables take what shows the markers whole.
        const int tables = m_tabs->minimumSizeHint().height();
        m_splitter->setSizes({m_splitter->height() - m_splitter->handleWidth() - tables, tables});
    }
    refreshPlot();
    refreshAdvice();
    refreshTables();
}

void AnalyzerWindow::placeBesideWindow()
{
    if (!m_besideWindow || !m_besideWindow->isVisible())
        return;
    const QScreen *screen = m_besideWindow->screen();
    // This window's frame is not there until it is shown: it takes the other's measure.
    const QSize frameExtra = m_besideWindow->frameGeometry().size() - m_besideWindow->size();
    const int gap = QFontMetrics(font()).height() / 2;
    const std::optional<QRect> frame =
        ::placeBeside(m_besideWindow->frameGeometry(), size() + frameExtra, minimumSizeHint() + frameExtra,
                      screen->availableGeometry(), gap);
    if (!frame)
        return;
    move(frame->topLeft());
    resize(frame->size() - frameExtra);
}

void AnalyzerWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void AnalyzerWindow::refreshPlot()
{
    m_refreshTimer->stop();
    m_unshownReadings = 0;
    m_sinceRefresh.restart();
    if (!isVisible())
        return;
    if (std::exchange(m_analysisGrew, false)) {
        m_plot->waterfallChanged();
        showAnalysis();
    }
    const AnalyzerSource::Levels levels = m_source->traces();
    AnalyzerTraces traces;
    traces.last = levels.last;
    traces.peak = levels.peak;
    traces.average = levels.average;
    traces.averageOfRecord = m_source->shownPass() > 0;
    traces.min = m_source->shownPass() > 0 ? m_replayMin.value_or(StepLevels{}) : m_liveMin.levels();
    m_plot->setTraces(traces);
    scheduleTables();
    // One paint of the window for the plot and what the tables and labels changed with it.
    m_plot->flushFrame();
}

void AnalyzerWindow::updateReplayMin()
{
    const qint64 pass = m_source->shownPass();
    m_replayMin.reset();
    RecordingReader *reader = m_follower.reader();
    if (pass > 0 && m_analysis && reader)
        m_replayMin = m_analysis->holdIndex().minHold(*reader, pass);
}

QString AnalyzerWindow::passTime(qint64 pass)
{
    RecordingReader *reader = m_follower.reader();
    if (pass < 1 || !reader)
        return {};
    const auto record = reader->readRecord(pass);
    if (!record)
        return {};
    const auto clock = parseWallClock(record->PassTime);
    return QString::fromUtf8(clock ? isoWallClock(*clock, ' ') : readablePassTime(record->PassTime));
}

std::vector<PeakRow> AnalyzerWindow::peakRows()
{
    const AnalyzerTraces &traces = m_plot->traces();
    const bool ofPeak = m_peakPanel->ofPeakTrace();
    const std::vector<Peak> peaks = findPeaks(ofPeak ? traces.peak : traces.last);
    std::vector<PeakRow> rows;
    rows.reserve(peaks.size());
    for (const Peak &peak : peaks)
        rows.push_back({peak.step, -int(peak.level), {}});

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
        if (!m_readingPasses.contains(readingKey(k, peaks[i].step, peaks[i].level))) {
            wanted.emplace_back(peaks[i].step, peaks[i].level);
            wantedRows.push_back(i);
        }
    }
    if (!wanted.empty()) {
        const std::vector<qint64> found = m_analysis->holdIndex().passesOfReadings(*reader, k, wanted);
        for (size_t j = 0; j < wanted.size(); ++j)
            m_readingPasses.insert(readingKey(k, wanted[j].first, wanted[j].second), found[j]);
    }
    for (size_t i = 0; i < peaks.size(); ++i)
        rows[i].time = passTime(m_readingPasses.value(readingKey(k, peaks[i].step, peaks[i].level)));
    return rows;
}

void AnalyzerWindow::refreshTables()
{
    m_tableTimer->stop();
    if (!isVisible())
        return;
    m_sinceTables.restart();
    if (m_markerPanel->isVisible())
        m_markerPanel->showMarkers(m_plot->markers(), m_plot->traces(), m_plot->view());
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
        m_groupPanel->showAdvice({}, tr("No passes yet."), 0);
        return;
    }
    const AnalyzerSource::Limits limits = m_source->frequencyLimits();
    const OccupancyReport report = m_analysis->occupancy().report(m_groupPanel->thresholdDbm());
    const std::vector<GroupAdvice> advice =
        channelAdvice(report, groupsInsideLimits(limits.lowTenths, limits.highTenths));
    m_groupPanel->showAdvice(advice, adviceSentence(advice, report), report.passes);
}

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
    if (!m_pictureError.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + m_pictureError;
    m_statusLabel->setFullText(text);
}

void AnalyzerWindow::refreshRangeEntry()
{
    const FrequencyView &view = m_plot->view();
    const bool centreSpan = m_rangeModeChoice->currentIndex() == 1;
    m_rangeFirstLabel->setText(centreSpan ? tr("Centre") : tr("Start"));
    m_rangeSecondLabel->setText(centreSpan ? tr("Span") : tr("Stop"));
    m_shownRange = {Zoom::entryText(centreSpan ? view.centreMHz() : view.startMHz),
                    Zoom::entryText(centreSpan ? view.spanMHz() : view.stopMHz)};
    m_rangeFirstEdit->setText(m_shownRange.first);
    m_rangeSecondEdit->setText(m_shownRange.second);
    m_rangeError->setFullText({});
}

void AnalyzerWindow::applyTypedRange()
{
    if (m_shownRange == std::pair(m_rangeFirstEdit->text(), m_rangeSecondEdit->text())) {
        m_rangeError->setFullText({});
        return;
    }
    const bool centreSpan = m_rangeModeChoice->currentIndex() == 1;
    const Zoom::TypedRange typed =
        centreSpan ? Zoom::parseCentreSpan(m_rangeFirstEdit->text(), m_rangeSecondEdit->text())
                   : Zoom::parseStartStop(m_rangeFirstEdit->text(), m_rangeSecondEdit->text());
    if (!typed.view) {
        m_rangeError->setFullText(typed.error);
        return;
    }
    m_plot->setView(*typed.view);
    refreshRangeEntry();
}

QImage AnalyzerWindow::picture() const
{
    return m_plot->grab().toImage();
}

bool AnalyzerWindow::savePicture(const QString &path)
{
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(picture()))
            error = writer.errorString();
        else if (!file.commit())
            error = file.errorString();
    }
    m_pictureError = error.isEmpty() ? QString() : tr("The picture was not saved to %1: %2").arg(path, error);
    refreshStatus();
    return error.isEmpty();
}

void AnalyzerWindow::choosePicturePath()
{
    // Not modal: the scan goes on while the user chooses.
    auto *dialog = new QFileDialog(this, tr("Save Picture"), QString(), tr("PNG pictures (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &AnalyzerWindow::savePicture);
    dialog->open();
}

AnalyzerSettings AnalyzerWindow::settings() const
{
    AnalyzerSettings settings;
    settings.open = isVisible();
    settings.geometry = geometry();
    settings.view = m_plot->view();
    settings.traces = m_plot->traceSwitches();
    settings.peaksOfPeakTrace = m_peakPanel->ofPeakTrace();
    settings.thresholdDbm = m_groupPanel->thresholdDbm();
    settings.markers = m_plot->markers();
    return settings;
}

void AnalyzerWindow::applySettings(const AnalyzerSettings &settings)
{
    if (!settings.geometry.isNull()) {
        setGeometry(onAScreen(settings.geometry));
        m_placed = true;
    }
    m_plot->setView(settings.view);
    m_showLastBox->setChecked(settings.traces.last);
    m_showPeakBox->setChecked(settings.traces.peak);
    m_showAverageBox->setChecked(settings.traces.average);
    m_showMinBox->setChecked(settings.traces.min);
    m_peakPanel->setOfPeakTrace(settings.peaksOfPeakTrace);
    m_groupPanel->setThresholdDbm(settings.thresholdDbm);
    m_plot->setMarkers(settings.markers);
    refreshRangeEntry();
    m_peaksStale = true;
    refreshTables();
}
